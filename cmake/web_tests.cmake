# The web build, made with Emscripten beside the native build: the command
# for Node under the native pipe and file tests, which must give the native
# bytes, and the page in real browsers, driven by puppeteer from the packages
# that web/package-lock.json pins. Without emcmake, Node and npm, or a
# browser, those tests report themselves skipped.
include(ExternalProject)

find_program(EMCMAKE emcmake)
find_program(NODE node)
find_program(NPM npm)
set(web_dir ${CMAKE_BINARY_DIR}/web)

if(NOT (EMCMAKE AND NODE AND TARGET stream_game_tests AND TARGET fault_tests))
    add_skipped_test(web.tests "Emscripten (emcmake) or Node is missing: the web build and its tests")
    return()
endif()

ExternalProject_Add(web_build
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${web_dir}
    CONFIGURE_COMMAND ${EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> -DCMAKE_BUILD_TYPE=Release
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)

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

# The site (index.html, manifest, icons, worker) needs the icons' PNGs.
find_program(RSVG_CONVERT rsvg-convert)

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

    # The pages' policy, and the site offline, installed and updated; in
    # Chromium, Lighthouse too.
    if(NOT RSVG_CONVERT)
        add_skipped_test(web.site.${browser} "rsvg-convert is missing (Debian: librsvg2-bin), so the web build makes no site")
        continue()
    endif()
    add_test(NAME web.site.${browser} COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/tests/web/site_test.js)
    set_tests_properties(web.site.${browser} PROPERTIES
        ENVIRONMENT "NODE_PATH=${node_dir}/node_modules;PERUKO_PAGE=${web_dir}/peruko-quiz.html;PERUKO_SITE=${web_dir}/site;PERUKO_BROWSER=${browser};PERUKO_BROWSER_PATH=${executable};PERUKO_DIALOGUE=$<TARGET_FILE:print_dialogue>"
        TIMEOUT 600
        FIXTURES_REQUIRED web_packages)
endforeach()
