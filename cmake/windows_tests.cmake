# The Windows build (windows_build.cmake) tested under Wine beside the native
# build: its own unit tests, and the native end-to-end driver run against
# peruko-quiz.exe over pipes and files. Without mingw-w64 or Wine the tests
# report themselves skipped.
set(wine_environment WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDLLOVERRIDES=mscoree,mshtml=)

if(TARGET windows_build AND WINE AND TARGET stream_game_tests)
    # The tests' build, so the default build makes it.
    set_property(TARGET windows_build PROPERTY EXCLUDE_FROM_ALL OFF)

    # Wine makes its prefix at its first start, which takes a while.
    add_test(NAME windows.prefix COMMAND ${WINE} cmd /c exit 0)
    set_tests_properties(windows.prefix PROPERTIES
        ENVIRONMENT "${wine_environment}" TIMEOUT 600 FIXTURES_SETUP wine)

    # As many jobs as the CPUs that this test may use (nproc reads its
    # affinity), not as the machine has: under taskset or a CI runner's
    # limit, more would only queue Wine's processes.
    find_program(NPROC nproc REQUIRED)
    add_test(NAME windows.unit_tests
        COMMAND sh -c [[exec "$1" --test-dir "$2" --output-on-failure --parallel "$("$3")"]]
            sh ${CMAKE_CTEST_COMMAND} ${windows_dir} ${NPROC})
    set_tests_properties(windows.unit_tests PROPERTIES
        ENVIRONMENT "${wine_environment}" TIMEOUT 900 FIXTURES_REQUIRED wine)

    # The discovered tests have Wine's environment set by env(1) at the head
    # of their command: gtest_discover_tests keeps only the first item of a
    # property's list, and loses the properties after it, the fixture too.
    find_program(ENV_PROGRAM env REQUIRED)
    list(TRANSFORM wine_environment PREPEND --launcher= OUTPUT_VARIABLE wine_launcher)
    list(PREPEND wine_launcher --launcher=${ENV_PROGRAM})
    list(APPEND wine_launcher --launcher=${WINE})

    gtest_discover_tests(stream_game_tests
        TEST_PREFIX windows.
        EXTRA_ARGS --program=${windows_dir}/peruko-quiz.exe ${wine_launcher} --timeout=120
        PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED wine)

    # Wine's console on a pseudo-terminal: the game run by the code page
    # probe, which Wine is given by its path on drive Z:, the root.
    add_executable(wine_console_tests ${CMAKE_SOURCE_DIR}/tests/e2e/wine_console_test.cpp
        ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_main.cpp)
    target_link_libraries(wine_console_tests PRIVATE test_support)
    gtest_discover_tests(wine_console_tests
        TEST_PREFIX windows.
        EXTRA_ARGS ${wine_launcher} --launcher=${windows_dir}/tests/code_page_probe.exe
            --program=Z:${windows_dir}/peruko-quiz.exe --timeout=120
        PROPERTIES ENVIRONMENT LANG=C.UTF-8 TIMEOUT 300 FIXTURES_REQUIRED wine)
else()
    add_skipped_test(windows.tests "mingw-w64 or Wine is missing: the Windows tests")
endif()
