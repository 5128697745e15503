/*
 * Runs the end-to-end tests; GoogleTest takes its own flags out of the arguments before the
 * child-process support parses the rest.
 */
#include <gtest/gtest.h>

#include "support/child_process.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    test_support::parseProgramArguments(argc, argv);
    return RUN_ALL_TESTS();
}
