# An install after the README's Play command, whose build makes the program
# alone, is whole: it holds every file that an install after a full build
# holds. Run as a test with cmake -P and
#   SOURCE_DIR  the sources
#   FULL_BUILD  a build folder made whole, by the same configure
#   WORK        a folder of the test's own, made anew
#   GENERATOR, GAMES_DIR  as the full build has them
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK}/build -G ${GENERATOR}
        -DPERUKO_GAMES_DIR=${GAMES_DIR}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build --parallel --target peruko-quiz
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

foreach(build play full)
    set(folder ${WORK}/build)
    if(build STREQUAL full)
        set(folder ${FULL_BUILD})
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${folder} --prefix ${WORK}/${build}
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(GLOB_RECURSE ${build}_files RELATIVE ${WORK}/${build} ${WORK}/${build}/*)
    list(SORT ${build}_files)
endforeach()

set(missing ${full_files})
list(REMOVE_ITEM missing ${play_files})
set(extra ${play_files})
list(REMOVE_ITEM extra ${full_files})
if(missing OR extra)
    list(JOIN missing "\n  " missing)
    list(JOIN extra "\n  " extra)
    message(FATAL_ERROR "The install after the Play command's build differs from a full build's.\n"
        "Missing:\n  ${missing}\nBeyond it:\n  ${extra}")
endif()
