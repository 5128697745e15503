// What the game reports of the questions it plays and of its score, over
// in-memory channels, one read a typed line.
#include "quiz/game_report.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/memory_channel.h"
#include "quiz/quiz_game.h"
#include "quiz/quiz_table.h"
#include "quiz/texts.h"

namespace {

using console::MemoryInput;
using console::MemoryOutput;
using console::ReadStep;

struct Played {
    std::int32_t number;
    bool won;

    bool operator==(const Played&) const = default;
};

void PrintTo(const Played& played, std::ostream* os) {
    *os << played.number << (played.won ? " won" : " not won");
}

// Everything reported, with what the game had written, and how often it had
// read, when each report came.
class RecordingReport : public quiz::GameReport {
public:
    RecordingReport(const MemoryInput& input, const MemoryOutput& output) : input_(input), output_(output) {}

    void questionPlayed(const quiz::QuizEntry& entry, bool won) override {
        questions.push_back({entry.number, won});
        outputAtQuestions.push_back(output_.bytes());
    }

    void gameScored(std::int32_t score) override {
        scores.push_back(score);
        outputAtScore = output_.bytes();
        readsAtScore = input_.readCount();
    }

    std::vector<Played> questions;
    std::vector<std::string> outputAtQuestions;
    std::vector<std::int32_t> scores;
    std::string outputAtScore;
    std::size_t readsAtScore = 0;

private:
    const MemoryInput& input_;
    const MemoryOutput& output_;
};

// One game played to its end with a recording report.
struct ReportedGame {
    explicit ReportedGame(const std::vector<ReadStep>& lines) : input(lines, true) { quiz::QuizGame(console, report); }

    MemoryInput input;
    MemoryOutput output{true};
    console::Console console{input, output};
    RecordingReport report{input, output};
};

std::string playUnreported(const std::vector<ReadStep>& lines) {
    MemoryInput input(lines, true);
    MemoryOutput output(true);
    console::Console console(input, output);
    quiz::QuizGame(console);
    return output.bytes();
}

struct ReportCase {
    const char* name;
    std::vector<ReadStep> lines;
    std::vector<Played> questions;
    std::int32_t score;
};

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

class GameReportCases : public testing::TestWithParam<ReportCase> {};

TEST_P(GameReportCases, ReportsEachQuestionPlayedAndTheScoreOnce) {
    const ReportedGame game(GetParam().lines);
    EXPECT_EQ(game.report.questions, GetParam().questions);
    EXPECT_EQ(game.report.scores, std::vector<std::int32_t>{GetParam().score});
}

TEST_P(GameReportCases, WritesTheSameBytesAsAGameWithoutAReport) {
    const ReportedGame game(GetParam().lines);
    EXPECT_EQ(game.output.bytes(), playUnreported(GetParam().lines));
}

// One read a line, each ended as Enter ends it.
std::vector<ReadStep> typed(std::initializer_list<std::string_view> lines) {
    std::vector<ReadStep> steps;
    for (const std::string_view line : lines) {
        steps.push_back({std::string(line) + "\n"});
    }
    return steps;
}

// 16 won at once, 13 missed at every reveal, 11 given up, 3 won at its
// second reveal, 10 given up: 点数=2/5.
const std::vector<ReadStep> kWholeGame =
    typed({"2", "16", "question", "13", "x", "x", "x", "x", "x", "11", "0", "3", "x", "breakfast", "10", "0", "x"});

INSTANTIATE_TEST_SUITE_P(
    Games, GameReportCases,
    testing::Values(
        ReportCase{
            "WinsMissesAndGiveUps", kWholeGame, {{16, true}, {13, false}, {11, false}, {3, true}, {10, false}}, 2},
        // 1 chosen again, then 17 and 0, which are no question's.
        ReportCase{"RefusedAndOutOfRangeNumbersPlayNothing",
                   typed({"2", "1", "morning", "1", "17", "0", "2", "night", "3", "0", "4", "0", "5", "0", ""}),
                   {{1, true}, {2, true}, {3, false}, {4, false}, {5, false}},
                   2},
        ReportCase{"NonNumberForTheDifficultyPlaysNothing", typed({"x"}), {}, 0},
        ReportCase{"NonNumberForAQuestionEndsWithTheScoreSoFar", typed({"1", "1", "morning", "x"}), {{1, true}}, 1},
        ReportCase{"EndOfInputForAQuestionEndsWithTheScoreSoFar", typed({"2", "7", "mountain"}), {{7, true}}, 1},
        // The question is given up, and the number prompt after it ends the game.
        ReportCase{"EndOfInputInAQuestionIsAQuestionNotWon", typed({"2", "10", "tub"}), {{10, false}}, 0},
        ReportCase{"FailedReadEndsWithTheScoreSoFar", {{"2\n"}, {"5\n"}, {"through\n"}, {"", true}}, {{5, true}}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GameReport, ReportsComeOnceTheirLinesAreWritten) {
    const ReportedGame game(kWholeGame);
    const std::vector<std::string>& atQuestions = game.report.outputAtQuestions;
    ASSERT_EQ(atQuestions.size(), 5U);
    EXPECT_TRUE(atQuestions[0].ends_with("got it!\r\n\r\n"));
    EXPECT_TRUE(atQuestions[1].ends_with("answer is \"permit\"\r\n\r\n"));
    EXPECT_TRUE(atQuestions[2].ends_with("answer is \"butter\"\r\n\r\n"));
    EXPECT_TRUE(atQuestions[3].ends_with("got it!\r\n\r\n"));
    EXPECT_TRUE(atQuestions[4].ends_with("answer is \"cube\"\r\n\r\n"));
    // The score is reported with its line written and before the closing
    // pause reads: a player who never presses that key still has a score.
    EXPECT_TRUE(game.report.outputAtScore.ends_with(std::string(quiz::texts::kScore) + "2/5\r\n"));
    EXPECT_EQ(game.report.outputAtScore, game.output.bytes());
    EXPECT_EQ(game.report.readsAtScore + 1, game.input.readCount());
}

}  // namespace
