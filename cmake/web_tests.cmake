# The web build (web_build.cmake) tested beside the native build: the
# command for Node under the native pipe and file tests, which must give the
# native bytes, and the page in real browsers, driven by puppeteer from the
# packages that web/package-lock.json pins. Without emcmake, Node and npm, or
# a browser, those tests report themselves skipped.
find_program(NODE node)
find_program(NPM npm)

if(NOT (TARGET web_build AND NODE AND TARGET stream_game_tests AND TARGET fault_tests))
    add_skipped_test(web.tests "Emscripten (emcmake) or Node is missing: the web build and its tests")
    return()
endif()
# The tests' build, so the default build makes it.
set_property(TARGET web_build PROPERTY EXCLUDE_FROM_ALL OFF)

gtest_discover_tests(stream_game_tests
    TEST_PREFIX web.
    EXTRA_ARGS --program=${web_dir}/peruko-quiz.js --launcher=${NODE}
    PROPERTIES TIMEOUT 120)
# Broken pipes, full devices and closed or unreadable inputs end it as they
# end the native program. Not a terminal's hang-up: Node puts every signal
# back to its default action at start, so SIGHUP ignored by its parent ends
# Node all the same.
gtest_discover_tests(fault_tests
    TEST_PREFIX web.
    TEST_FILTER -Signal/TerminalHangUp.*
    EXTRA_ARGS --program=${web_dir}/peruko-quiz.js --launcher=${NODE}
    PROPERTIES TIMEOUT 120)

# The page's test packages, installed from the lockfile in a folder of the
# build's own.
find_program(CHROMIUM NAMES chromium chromium-browser)
find_program(FIREFOX NAMES firefox-esr firefox)
set(node_dir ${CMAKE_BINARY_DIR}/web-tests)
if(NOT (NPM AND (CHROMIUM OR FIREFOX)))
    add_skipped_test(web.page "npm, or both Chromium and Firefox, are missing: the page's tests in browsers")
    return()
endif()
configure_file(${CMAKE_SOURCE_DIR}/web/package.json ${node_dir}/package.json COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/web/package-lock.json ${node_dir}/package-lock.json COPYONLY)
add_test(NAME web.packages COMMAND ${NPM} ci --no-audit --no-fund WORKING_DIRECTORY ${node_dir})
set_tests_properties(web.packages PROPERTIES TIMEOUT 600 FIXTURES_SETUP web_packages)

foreach(browser chrome firefox)
    set(executable ${CHROMIUM})
    if(browser STREQUAL firefox)
        set(executable ${FIREFOX})
    endif()
    if(NOT executable)
        add_skipped_test(web.page.${browser} "The browser is missing: the page's tests in ${browser}")
        continue()
    endif()
    add_test(NAME web.page.${browser} COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/tests/web/page_test.js)
    set_tests_properties(web.page.${browser} PROPERTIES
        ENVIRONMENT "NODE_PATH=${node_dir}/node_modules;PERUKO_PAGE=${web_dir}/peruko-quiz.html;PERUKO_BROWSER=${browser};PERUKO_BROWSER_PATH=${executable};PERUKO_DIALOGUE=$<TARGET_FILE:print_dialogue>;PERUKO_SCREENSHOT=${web_dir}/game-in-${browser}.png;PERUKO_ICON=${PERUKO_ICON}"
        TIMEOUT 600
        FIXTURES_REQUIRED web_packages)
endforeach()
