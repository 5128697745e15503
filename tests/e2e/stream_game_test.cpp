// The game with standard input a pipe or a file. A pipe fed a line at a time
// gives the same dialogue as a console; from a file each reader takes up to
// 512 bytes at once, so the first number read takes the start of the file.
// Pipes and files carry the game's own code page 932 in every locale.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>

#include "support/child_process.h"
#include "support/dialogue.h"

namespace {

using test_support::ChildProcess;
using test_support::cp932;
using test_support::screenBytes;
using test_support::TemporaryFile;

const std::string kOpening = screenBytes(test_support::kOpeningLines);
const std::string kChoose = screenBytes({test_support::kChooseLine});
const std::string kGiveUp = screenBytes({test_support::kGiveUpLine});

std::string lost(const std::string& word) {
    return screenBytes(test_support::lostLines(word));
}

// `head` padded with spaces to exactly one chunk of 512 bytes.
std::string firstChunk(const std::string& head) {
    return head + std::string(512 - head.size(), ' ');
}

struct Finished {
    std::string output;
    int status;
};

// A UTF-8 locale changes nothing here.
const std::vector<ChildProcess::Locale> kLocales = {"C", "C.UTF-8"};

Finished runFromFile(const std::string& contents, const ChildProcess::Locale& locale = {}) {
    const TemporaryFile file(contents);
    const int fd = open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
    ChildProcess child = ChildProcess::withInput(fd, locale);
    close(fd);
    const int status = child.finish();
    return {child.output(), status};
}

TEST(GameOverPipes, WholeGameALineAtATimeGivesTheConsoleBytes) {
    const test_support::Dialogue game = test_support::wholeGame(1);
    for (const ChildProcess::Locale& locale : kLocales) {
        SCOPED_TRACE(locale);
        ChildProcess child = ChildProcess::overPipes(locale);
        const int status = test_support::play(child, game);
        EXPECT_EQ(child.output(), test_support::allShown(game));
        EXPECT_EQ(status, 0);
    }
}

struct FileCase {
    const char* name;
    std::string contents;
    std::string output;
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class GameFromFile : public testing::TestWithParam<FileCase> {};

TEST_P(GameFromFile, WritesExactlyThisAndEndsWithStatusZero) {
    for (const ChildProcess::Locale& locale : kLocales) {
        SCOPED_TRACE(locale);
        const Finished run = runFromFile(GetParam().contents, locale);
        EXPECT_EQ(run.output, GetParam().output);
        EXPECT_EQ(run.status, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, GameFromFile,
    testing::Values(
        // The guess lines stand inside the number reader's first 512 bytes:
        // the guess prompt meets the end of the file, and the next number read
        // fails on "morning".
        FileCase{"GuessesInsideTheFirstChunkAreMetByNumberReads", "2\n1\nmorning\n",
                 kOpening + kChoose + screenBytes({"7文字"}) + kGiveUp + screenBytes({"g"}) + lost("morning") +
                     kChoose + screenBytes({"点数=0/5"})},
        FileCase{"GuessesAfterTheFirstChunkReachTheGuessPrompts", firstChunk("2\n1\n") + "ing\nmorning\n",
                 kOpening + kChoose + screenBytes({"7文字"}) + kGiveUp +
                     screenBytes({"g", "not equal!", "", "ng", "got it!", ""}) + kChoose + screenBytes({"点数=1/5"})},
        FileCase{"CarriageReturnsAreDroppedAlike", firstChunk("2\r\n1\r\n") + "ing\r\nmorning\r\n",
                 kOpening + kChoose + screenBytes({"7文字"}) + kGiveUp +
                     screenBytes({"g", "not equal!", "", "ng", "got it!", ""}) + kChoose + screenBytes({"点数=1/5"})},
        FileCase{"EmptyFile", "", kOpening + screenBytes({"点数=0/5"})},
        FileCase{"FileEndsDuringAQuestion", "2\n5\n",
                 kOpening + kChoose + screenBytes({"7文字"}) + kGiveUp + screenBytes({"h"}) + lost("through") +
                     kChoose + screenBytes({"点数=0/5"})},
        FileCase{"FileEndsRightAfterTheDifficulty", "1", kOpening + kChoose + screenBytes({"点数=0/5"})}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever the bytes, the game ends by itself with its score line and status 0.
TEST(GameFromFile, BinaryGarbageEndsWithTheScoreLine) {
    std::mt19937 random(20261218);
    for (int round = 0; round < 8; ++round) {
        std::string garbage(1 + random() % 4096, '\0');
        for (char& byte : garbage) {
            byte = static_cast<char>(random());
        }
        if (round % 2 == 1) {
            garbage.insert(0, "1\n");  // let some of it reach the guess prompts
        }
        const Finished run = runFromFile(garbage);
        SCOPED_TRACE(round);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.output.starts_with(kOpening));
        EXPECT_NE(run.output.find(cp932("点数=")), std::string::npos);
        EXPECT_TRUE(run.output.ends_with("/5\r\n"));
    }
}

}  // namespace
