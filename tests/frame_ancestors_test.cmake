# PERUKO_FRAME_ANCESTORS as the configure step takes it. Run as a test with
# cmake -P and
#   SOURCE_DIR  the sources
#   WORK        a folder of the test's own, made anew
#   GENERATOR   as the build has it
#   CHECK       values: which values pass, as what, and which stop the
#               configure step, which then writes no build;
#               web: the web build's host files name the sources of the
#               value as it was given, through the build tool's shell at
#               each of its steps, and again once it changes
cmake_minimum_required(VERSION 3.25)

include(${SOURCE_DIR}/cmake/frame_ancestors.cmake)
file(REMOVE_RECURSE ${WORK})
set(failures "")

function(configure value)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK} -G ${GENERATOR} -DBUILD_TESTING=OFF
            "-DPERUKO_FRAME_ANCESTORS=${value}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(result ${result} PARENT_SCOPE)
    set(output "${output}" PARENT_SCOPE)
endfunction()

if(CHECK STREQUAL "values")
    # Each value that passes, and the sources that the headers then say.
    function(passes value expected)
        frame_ancestors_sources("${value}" sources problem)
        if(problem OR NOT sources STREQUAL expected)
            set(failures "${failures}\n  [${value}]: [${sources}], problem [${problem}], not [${expected}]" PARENT_SCOPE)
        endif()
    endfunction()
    passes([['none']] [['none']])
    # As CMake leaves a value that it took the single quotes of, and as a
    # shell leaves -DPERUKO_FRAME_ANCESTORS='self' outside double quotes.
    passes([[none]] [['none']])
    passes([[self https://lms.example-school.jp]] [['self' https://lms.example-school.jp]])
    passes([[https://lms.example-school.jp]] [[https://lms.example-school.jp]])
    passes("  'self'\thttps://*.example-school.jp:*   http://localhost:8080/course/  "
        [['self' https://*.example-school.jp:* http://localhost:8080/course/]])
    passes([[https: lms.example-school.jp:8443 https://class-site.example.jp/~k_1/a.b/]]
        [[https: lms.example-school.jp:8443 https://class-site.example.jp/~k_1/a.b/]])

    # Each value that stops the configure step, and what its message says
    # is wrong with it. Those that would end a header, a quoted string, an
    # nginx or Apache directive or a line come first.
    function(refused value reason)
        frame_ancestors_sources("${value}" sources problem)
        string(FIND "${problem}" "${reason}" found)
        if(found EQUAL -1)
            set(failures "${failures}\n  [${value}]: problem [${problem}], not one that says [${reason}]" PARENT_SCOPE)
        endif()
    endfunction()
    refused([[https://lms.example-school.jp; script-src *]] [[';' cannot]])
    refused([[https://a.example.jp, https://b.example.jp]] [[',' cannot]])
    refused([["https://lms.example-school.jp"]] [['"' cannot]])
    refused([[https://lms.example-school.jp/$host]] [['$' cannot]])
    refused([[https://lms.example-school.jp\]] [['\' cannot]])
    refused([[https://lms.example-school.jp/{x}]] [['{' cannot]])
    refused([[https://lms.example-school.jp/#x]] [['#' cannot]])
    refused([[https://lms.example-school.jp/%7e]] [['%' cannot]])
    refused([[https://lms.example-school.jp/?a=b]] [['?' cannot]])
    refused("https://lms.example-school.jp\n    add_header X-Frame-Options DENY" "a line break cannot")
    refused("https://lms.example-school.jp\rX" "a line break cannot")
    refused("" "empty")
    refused(" \t " "empty")
    refused([['none' https://lms.example-school.jp]] "'none' stands alone")
    refused([['self' 'none']] "'none' stands alone")
    refused([[self none]] "'none' stands alone")
    foreach(word 'unsafe-inline' 'nonce-abc' 'sha256-abc' 'NONE' 'self * https://* *. https://a..jp
            https://a.jp:80x :443 //a.jp https://a.jp:*/x:y)
        refused("${word}" "${word} is not a source")
    endforeach()

    # Refused before anything is written: no build at all, and no header
    # file.
    configure([[https://lms.example-school.jp; frame-ancestors *]])
    # The message as one line, whatever CMake wrapped.
    string(REGEX REPLACE "[ \n]+" " " message "${output}")
    string(FIND "${message}" [[PERUKO_FRAME_ANCESTORS is "https://lms.example-school.jp; frame-ancestors *": ';' cannot]] found)
    if(result EQUAL 0 OR found EQUAL -1)
        string(APPEND failures "\n  the configure step took a refused value (${result}):\n${output}")
    endif()
    file(GLOB_RECURSE written LIST_DIRECTORIES false RELATIVE ${WORK} ${WORK}/Makefile ${WORK}/build.ninja
        ${WORK}/*_headers ${WORK}/*.htaccess ${WORK}/*.conf)
    if(written)
        string(APPEND failures "\n  a refused value left ${written}")
    endif()
elseif(CHECK STREQUAL "web")
    # Single quotes, spaces and a *, which a shell would otherwise take as
    # its own; then others, which the web build must take as well: the
    # default among them, whose quotes CMake takes at each step.
    foreach(value [['self'   https://*.example-school.jp:*]] [['none']] [[https://lms.example-school.jp/course/ 'self']])
        configure("${value}")
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "configure with [${value}]: ${output}")
        endif()
        execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target web_build
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "the web build with [${value}]: ${output}")
        endif()
        frame_ancestors_sources("${value}" expected problem)
        foreach(file site/_headers site/.htaccess nginx/peruko-quiz.conf)
            file(STRINGS ${WORK}/web/${file} said REGEX "frame-ancestors")
            list(TRANSFORM said REPLACE "^.*frame-ancestors ([^\"]*).*$" "\\1")
            list(REMOVE_DUPLICATES said)
            if(NOT said STREQUAL expected)
                string(APPEND failures "\n  given [${value}], ${file} says [${said}]")
            endif()
        endforeach()
    endforeach()
else()
    message(FATAL_ERROR "CHECK is values or web, not [${CHECK}]")
endif()

if(failures)
    message(FATAL_ERROR "PERUKO_FRAME_ANCESTORS:${failures}")
endif()
