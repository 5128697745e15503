# The web build (web_build.cmake) tested beside the native build: the
# command for Node under the native pipe and file tests, which must give the
# native bytes, and the page in real browsers, driven by puppeteer and
# WebDriver with the packages that tests/web/package-lock.json pins. Without emcmake,
# Node and npm, or a browser, those tests report themselves skipped.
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
# build's own. The page's cases run in Chromium and Firefox through
# puppeteer, and in WebKit through WebKitGTK's MiniBrowser and its WebDriver,
# on an X display of a phone's size that xvfb-run gives, since MiniBrowser
# has no headless mode. An X server by default starts over whenever its last
# client leaves, and refuses whoever comes meanwhile: on a busy machine a
# program that looks at the display and goes (at-spi's launcher, xdotool) has
# made the next one fail to start. Each display here lives as long as its
# test.
find_program(CHROMIUM NAMES chromium chromium-browser)
find_program(FIREFOX NAMES firefox-esr firefox)
find_program(WEBKIT_WEBDRIVER WebKitWebDriver)
find_program(XVFB_RUN xvfb-run)
find_program(MINIBROWSER MiniBrowser PATHS /usr/lib/x86_64-linux-gnu/webkit2gtk-4.1 /usr/lib/webkit2gtk-4.1
    /usr/libexec/webkit2gtk-4.1 NO_DEFAULT_PATH)
set(node_dir ${CMAKE_BINARY_DIR}/web-tests)
# The screen reader and what it speaks with, as Debian ships them.
find_program(ORCA orca)
find_program(OPENBOX openbox)
find_program(XDOTOOL xdotool)
find_program(DBUS_RUN_SESSION dbus-run-session)
find_program(AT_SPI_BUS_LAUNCHER at-spi-bus-launcher PATHS /usr/libexec /usr/lib/at-spi2-core NO_DEFAULT_PATH)
find_program(SPEECH_DISPATCHER speech-dispatcher)
find_program(FLOCK flock)
find_program(SD_ESPEAK_NG sd_espeak-ng PATHS /usr/lib/speech-dispatcher-modules
    /usr/lib/x86_64-linux-gnu/speech-dispatcher-modules NO_DEFAULT_PATH)

# The site (index.html, manifest, icons, worker) needs the icons' PNGs.
find_program(RSVG_CONVERT rsvg-convert)
# The hosts that the site's tests serve it from, as Debian ships them; a
# host that is missing is skipped in them, with its reason.
find_program(NGINX nginx PATHS /usr/sbin)
find_program(APACHE apache2 PATHS /usr/sbin)
find_program(PYTHON3 python3)
foreach(program NGINX APACHE PYTHON3)
    if(NOT ${program})
        set(${program} "")
    endif()
endforeach()
set(host_environment "PERUKO_SITE=${web_dir}/site;PERUKO_NGINX_FILE=${web_dir}/nginx/peruko-quiz.conf;PERUKO_NGINX=${NGINX};PERUKO_APACHE=${APACHE};PERUKO_PYTHON=${PYTHON3}")

# What nginx and Apache send for each file of the site: Node alone. And the
# sites that may frame the site, in the host's files of a web build of its
# own, as they were given, and again when they change.
if(RSVG_CONVERT)
    add_test(NAME web.hosting COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/tests/web/hosting_test.js)
    set_tests_properties(web.hosting PROPERTIES ENVIRONMENT "${host_environment}" TIMEOUT 120)
    add_test(NAME web.frame_ancestors
        COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DWORK=${CMAKE_BINARY_DIR}/tests/web-frame-ancestors
            "-DGENERATOR=${CMAKE_GENERATOR}" -DCHECK=web -P ${CMAKE_SOURCE_DIR}/tests/frame_ancestors_test.cmake)
    set_tests_properties(web.frame_ancestors PROPERTIES TIMEOUT 600)
else()
    foreach(test web.hosting web.frame_ancestors)
        add_skipped_test(${test} "rsvg-convert is missing (Debian: librsvg2-bin), so the web build makes no site")
    endforeach()
endif()

# The SCORM packages as a learning platform reads them: each manifest
# against its package's schemas with xmllint, what they let through, and
# the files it lists.
find_program(XMLLINT xmllint)
if(XMLLINT)
    add_test(NAME web.scorm_packages
        COMMAND bash ${CMAKE_SOURCE_DIR}/tests/scorm/scorm_packages_test.sh ${web_dir}/peruko-quiz.html ${web_dir})
    set_tests_properties(web.scorm_packages PROPERTIES ENVIRONMENT "XMLLINT=${XMLLINT}" TIMEOUT 120)
else()
    add_skipped_test(web.scorm_packages "xmllint is missing (Debian: libxml2-utils): the SCORM packages' manifests")
endif()

if(NOT (NPM AND (CHROMIUM OR FIREFOX OR MINIBROWSER)))
    add_skipped_test(web.page "npm, or every browser, is missing: the page's tests in browsers")
    return()
endif()
configure_file(${CMAKE_SOURCE_DIR}/tests/web/package.json ${node_dir}/package.json COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/tests/web/package-lock.json ${node_dir}/package-lock.json COPYONLY)
add_test(NAME web.packages COMMAND ${NPM} ci --no-audit --no-fund WORKING_DIRECTORY ${node_dir})
set_tests_properties(web.packages PROPERTIES TIMEOUT 600 FIXTURES_SETUP web_packages)

set(page_test ${NODE} ${CMAKE_SOURCE_DIR}/tests/web/page_test.js)
foreach(browser chrome firefox webkit)
    if(browser STREQUAL chrome)
        set(executable ${CHROMIUM})
        set(command ${page_test})
    elseif(browser STREQUAL firefox)
        set(executable ${FIREFOX})
        set(command ${page_test})
    elseif(MINIBROWSER AND WEBKIT_WEBDRIVER AND XVFB_RUN)
        set(executable ${MINIBROWSER})
        set(command ${XVFB_RUN} --auto-servernum "--server-args=-noreset -screen 0 393x851x24" ${page_test})
    else()
        set(executable "")
    endif()
    if(NOT executable)
        add_skipped_test(web.page.${browser}
            "The browser is missing (WebKit: webkit2gtk-driver and xvfb): the page's tests in ${browser}")
        continue()
    endif()
    add_test(NAME web.page.${browser} COMMAND ${command})
    set_tests_properties(web.page.${browser} PROPERTIES
        ENVIRONMENT "NODE_PATH=${node_dir}/node_modules;PERUKO_PAGE=${web_dir}/peruko-quiz.html;PERUKO_SITE=${web_dir}/site;PERUKO_BROWSER=${browser};PERUKO_BROWSER_PATH=${executable};PERUKO_DIALOGUE=$<TARGET_FILE:print_dialogue>;PERUKO_SCREENSHOT=${web_dir}/game-in-${browser}.png;PERUKO_ICON=${PERUKO_ICON}"
        TIMEOUT 600
        FIXTURES_REQUIRED web_packages)

    # The page as a player who listens hears it, through Orca, which reads
    # Chromium's and Firefox's windows: each run on an X display and in a
    # D-Bus session of its own, one at a time. An Orca that starts ends
    # every other Orca of its user, whatever session it speaks in, so the
    # lock is the machine's, which flock takes for the whole run; CTest's
    # own lock keeps the two from waiting on each other's run within one
    # test command.
    if(browser STREQUAL webkit)
        add_skipped_test(web.screen_reader.webkit
            "No WebKit browser gives Orca the page here: WebKitGTK's MiniBrowser and GNOME Web give it their window's title alone")
    elseif(NOT (ORCA AND OPENBOX AND XDOTOOL AND XVFB_RUN AND DBUS_RUN_SESSION AND AT_SPI_BUS_LAUNCHER AND SPEECH_DISPATCHER AND SD_ESPEAK_NG AND FLOCK))
        add_skipped_test(web.screen_reader.${browser}
            "Orca or what it needs is missing (Debian: orca openbox xdotool xvfb dbus speech-dispatcher speech-dispatcher-espeak-ng util-linux): the page under a screen reader in ${browser}")
    else()
        add_test(NAME web.screen_reader.${browser} COMMAND ${FLOCK} /tmp/peruko-quiz-orca.lock
            ${XVFB_RUN} --auto-servernum "--server-args=-noreset -screen 0 1024x768x24"
            ${DBUS_RUN_SESSION} -- ${NODE} ${CMAKE_SOURCE_DIR}/tests/web/screen_reader_test.js)
        set_tests_properties(web.screen_reader.${browser} PROPERTIES
            ENVIRONMENT "NODE_PATH=${node_dir}/node_modules;PERUKO_PAGE=${web_dir}/peruko-quiz.html;PERUKO_BROWSER=${browser};PERUKO_BROWSER_PATH=${executable};PERUKO_DIALOGUE=$<TARGET_FILE:print_dialogue>;PERUKO_AT_SPI_BUS_LAUNCHER=${AT_SPI_BUS_LAUNCHER}"
            TIMEOUT 900
            RESOURCE_LOCK screen_reader
            FIXTURES_REQUIRED web_packages)
    endif()

    # The pages' policy, and the site on each host offline, installed and
    # updated; in Chromium, Lighthouse too. Through puppeteer: a worker, a
    # stopped server and a preloaded watch for the policy are beyond plain
    # WebDriver.
    if(browser STREQUAL webkit)
        continue()
    elseif(NOT RSVG_CONVERT)
        add_skipped_test(web.site.${browser} "rsvg-convert is missing (Debian: librsvg2-bin), so the web build makes no site")
        continue()
    endif()
    add_test(NAME web.site.${browser} COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/tests/web/site_test.js)
    set_tests_properties(web.site.${browser} PROPERTIES
        ENVIRONMENT "NODE_PATH=${node_dir}/node_modules;PERUKO_PAGE=${web_dir}/peruko-quiz.html;PERUKO_SHELL=${web_dir}/peruko-quiz-shell.html;PERUKO_PAGE_SCRIPT=${web_dir}/page/peruko-quiz.js;PERUKO_GAME=${web_dir}/peruko-quiz.js;${host_environment};PERUKO_BROWSER=${browser};PERUKO_BROWSER_PATH=${executable};PERUKO_DIALOGUE=$<TARGET_FILE:print_dialogue>"
        TIMEOUT 900
        FIXTURES_REQUIRED web_packages)
endforeach()
