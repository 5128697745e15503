// The built program when its surroundings fail: an output nobody takes, an
// input that is closed, a directory or empty, and a terminal that hangs up.
// Each case must end by itself, at once, and never spin.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/dialogue.h"

namespace {

using test_support::ChildProcess;

int openOrFail(const char* path, int flags) {
    const int fd = open(path, flags | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    return fd;
}

// A whole game's input, from a file so that the program reads it all.
class GameInput {
public:
    GameInput() : file_(test_support::allTyped(test_support::wholeGame(1))) {}
    int open() const { return openOrFail(file_.path().c_str(), O_RDONLY); }

private:
    test_support::TemporaryFile file_;
};

int runWithOutput(int outputFd) {
    const GameInput input;
    const int inputFd = input.open();
    ChildProcess child = ChildProcess::withDescriptors(inputFd, outputFd);
    close(inputFd);
    return child.finish();
}

TEST(FaultyOutput, PipeWhoseReaderHasGoneStillPlaysToTheEnd) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    EXPECT_EQ(runWithOutput(fds[1]), 0);
    close(fds[1]);
}

TEST(FaultyOutput, FullDeviceStillPlaysToTheEnd) {
    const int full = openOrFail("/dev/full", O_WRONLY);
    EXPECT_EQ(runWithOutput(full), 0);
    close(full);
}

struct InputCase {
    const char* name;
    const char* path;  // nullptr: standard input closed
    int flags;
};

void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultyInput : public testing::TestWithParam<InputCase> {};

TEST_P(FaultyInput, EndsAtOnceWithTheScoreLine) {
    const int fd = GetParam().path != nullptr ? openOrFail(GetParam().path, GetParam().flags) : -1;
    ChildProcess child = ChildProcess::withInput(fd);
    if (fd >= 0) {
        close(fd);
    }
    EXPECT_EQ(child.finish(), 0);
    EXPECT_TRUE(child.output().ends_with(test_support::cp932("点数=0/5") + "\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Inputs, FaultyInput,
                         testing::Values(InputCase{"Closed", nullptr, 0},
                                         InputCase{"Directory", "/", O_RDONLY | O_DIRECTORY},
                                         InputCase{"Empty", "/dev/null", O_RDONLY},
                                         InputCase{"WriteOnly", "/dev/null", O_WRONLY}),
                         [](const auto& info) { return std::string(info.param.name); });

class TerminalHangUp : public testing::TestWithParam<bool> {};

// Hung up while it waits for a guess: the hang-up signal ends it, and where
// that signal is ignored the reads meet the end of input and the game closes.
TEST_P(TerminalHangUp, EndsTheProgramWithoutSpinning) {
    const bool ignoreHangUp = GetParam();
    ChildProcess child = ChildProcess::onTerminal({.ignoreHangUp = ignoreHangUp});
    const test_support::Dialogue game = test_support::wholeGame(2);
    const std::string waitingForAGuess = test_support::allShown({game.begin(), game.begin() + 3});
    child.send("2\n2\n");
    ASSERT_TRUE(child.readUntil(waitingForAGuess.size()));
    child.hangUp();
    const int status = child.finish();
    EXPECT_NE(status, ChildProcess::kTimedOut);
    EXPECT_EQ(status, ignoreHangUp ? 0 : 128 + SIGHUP);
}

INSTANTIATE_TEST_SUITE_P(Signal, TerminalHangUp, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Ignored" : "Default"; });

}  // namespace
