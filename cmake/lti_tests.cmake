# The LTI tool (lti/) tested against a platform made of LTI 1.3's messages,
# each case file under Node's test runner, on a PostgreSQL server of its own
# that pg_virtualenv (Debian: postgresql-common, with postgresql's server)
# makes for the run and drops after it, in a temporary folder even as root.
# The tool's packages come from lti/package-lock.json, installed in a folder
# of the build's own. The game in the tool's page is played in Chromium and
# Firefox as the page's cases play it. Without Node, npm or PostgreSQL, or
# without the web build and a browser for the page's case, the tests report
# themselves skipped, saying why.
find_program(NODE node)
find_program(NPM npm)
find_program(PG_VIRTUALENV pg_virtualenv)
find_program(OPENSSL openssl)
if(NOT OPENSSL)
    set(OPENSSL "")
endif()
file(GLOB postgresql_servers /usr/lib/postgresql/*/bin/postgres)

function(lti_skipped_test name reason)
    add_test(NAME ${name} COMMAND sh -c "echo \"$0: skipped\"; exit 77" "${reason}")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()

if(NOT (NODE AND NPM))
    lti_skipped_test(lti.tests "Node or npm is missing: the LTI tool's tests")
    return()
endif()
if(NOT (PG_VIRTUALENV AND postgresql_servers))
    lti_skipped_test(lti.tests
        "PostgreSQL is missing (Debian: postgresql, whose postgresql-common gives pg_virtualenv): the LTI tool's tests")
    return()
endif()

set(lti_dir ${CMAKE_BINARY_DIR}/lti-tests)
configure_file(${CMAKE_SOURCE_DIR}/lti/package.json ${lti_dir}/package.json COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/lti/package-lock.json ${lti_dir}/package-lock.json COPYONLY)
add_test(NAME lti.packages COMMAND ${NPM} ci --no-audit --no-fund WORKING_DIRECTORY ${lti_dir})
set_tests_properties(lti.packages PROPERTIES TIMEOUT 600 FIXTURES_SETUP lti_packages)

# The service's cases need a page to serve, not a particular one: the web
# build's where there is one.
if(TARGET web_build)
    set(lti_page ${web_dir}/peruko-quiz.html)
else()
    set(lti_page ${CMAKE_SOURCE_DIR}/web/page/peruko-quiz.html)
endif()
set(lti_test_dir ${CMAKE_SOURCE_DIR}/lti/test)
# Each run makes a cluster on the first free port from 5432: one at a time.
add_test(NAME lti.service
    COMMAND ${PG_VIRTUALENV} -t ${NODE} --test ${lti_test_dir}/launch_test.js ${lti_test_dir}/score_test.js
        ${lti_test_dir}/start_test.js)
set_tests_properties(lti.service PROPERTIES
    ENVIRONMENT "NODE_PATH=${lti_dir}/node_modules;PERUKO_PAGE=${lti_page}"
    TIMEOUT 600
    RESOURCE_LOCK lti_postgresql
    FIXTURES_REQUIRED lti_packages)

find_program(CHROMIUM NAMES chromium chromium-browser)
find_program(FIREFOX NAMES firefox-esr firefox)
foreach(browser chrome firefox)
    if(browser STREQUAL chrome)
        set(executable ${CHROMIUM})
    else()
        set(executable ${FIREFOX})
    endif()
    if(NOT (TARGET web_build AND TARGET print_dialogue))
        lti_skipped_test(lti.page.${browser} "The web build (emcmake) or GoogleTest is missing: the game in the tool's page")
        continue()
    elseif(NOT executable)
        lti_skipped_test(lti.page.${browser} "The browser is missing: the game in the tool's page in ${browser}")
        continue()
    endif()
    add_test(NAME lti.page.${browser} COMMAND ${PG_VIRTUALENV} -t ${NODE} --test ${lti_test_dir}/page_test.js)
    set_tests_properties(lti.page.${browser} PROPERTIES
        ENVIRONMENT "NODE_PATH=${lti_dir}/node_modules;PERUKO_PAGE=${web_dir}/peruko-quiz.html;PERUKO_DIALOGUE=$<TARGET_FILE:print_dialogue>;PERUKO_BROWSER=${browser};PERUKO_BROWSER_PATH=${executable};PERUKO_OPENSSL=${OPENSSL}"
        TIMEOUT 600
        RESOURCE_LOCK lti_postgresql
        FIXTURES_REQUIRED lti_packages)
endforeach()
