# The Windows build, cross-built with mingw-w64 beside the native build, in
# windows/: the Windows tests run it under Wine (windows_tests.cmake, which
# also puts it in the default build), and dist packs its zip. Without
# mingw-w64 there is none.
include(ExternalProject)

find_program(MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(WINE wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(WINE wine64)
set(windows_dir ${CMAKE_BINARY_DIR}/windows)

if(MINGW_CXX)
    set(windows_arguments
        -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64.cmake
        -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
        # Its tests are the Windows tests' (windows_tests.cmake): a build
        # without tests, dist's alone say, needs none of them.
        -DBUILD_TESTING=${BUILD_TESTING})
    if(WINE)
        list(APPEND windows_arguments -DCMAKE_CROSSCOMPILING_EMULATOR=${WINE})
    endif()
    ExternalProject_Add(windows_build
        SOURCE_DIR ${CMAKE_SOURCE_DIR}
        BINARY_DIR ${windows_dir}
        CMAKE_ARGS ${windows_arguments}
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON
        USES_TERMINAL_BUILD ON
        EXCLUDE_FROM_ALL ON)
endif()
