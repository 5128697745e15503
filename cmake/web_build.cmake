# The web build, made with Emscripten beside the native build, in web/: the
# web tests run it under Node and in browsers (web_tests.cmake, which also
# puts it in the default build), and dist takes its page. Without emcmake
# there is none. It is configured with the sites that may frame the site,
# which this build has checked already.
include(ExternalProject)

find_program(EMCMAKE emcmake)
set(web_dir ${CMAKE_BINARY_DIR}/web)

if(EMCMAKE)
    ExternalProject_Add(web_build
        SOURCE_DIR ${CMAKE_SOURCE_DIR}
        BINARY_DIR ${web_dir}
        CONFIGURE_COMMAND ${EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> -DCMAKE_BUILD_TYPE=Release
            -DPERUKO_FRAME_ANCESTORS=${PERUKO_FRAME_ANCESTORS}
        BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON
        USES_TERMINAL_BUILD ON
        EXCLUDE_FROM_ALL ON)
endif()
