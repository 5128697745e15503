// The game over in-memory channels, one read a typed line.
#include "quiz/quiz_game.h"

#include <gtest/gtest.h>

#include "console/memory_channel.h"
#include "quiz/play_question.h"
#include "quiz/quiz_table.h"
#include "quiz/texts.h"

namespace {

using console::MemoryInput;
using console::MemoryOutput;
using console::ReadStep;

struct Played {
    std::string output;
    int status;
};

// Plays one game to its end, each step of `lines` serving one read. The output is copied only
// after the game has returned, so it holds the score line too.
Played playGame(std::vector<ReadStep> lines) {
    MemoryInput input(std::move(lines), true);
    MemoryOutput output(true);
    console::Console console(input, output);
    const int status = quiz::QuizGame(console);
    return {output.bytes(), status};
}

// Typed lines end in LF alone, but the game writes CR LF, so expected lines are built here.
std::string line(std::string_view text) {
    return std::string(text) + "\r\n";
}

TEST(QuizGame, AnnouncesEachQuestionWithItsOwnHintAndLetterCount) {
    for (const quiz::QuizEntry& entry : quiz::quizTable()) {
        SCOPED_TRACE(entry.number);
        // A new game for each entry, so neither the limit of five questions nor the refusal of a
        // number chosen before gets in the way. "0" gives the question up, which shows its answer,
        // and "end" is no number and so ends the game.
        const Played played = playGame({{"1\n"}, {std::to_string(entry.number) + "\n"}, {"0\n"}, {"end\n"}});
        // The hint and the letter count share one line, so only the count gets a line end. The
        // last piece is the first reveal, the word's last letter: "t" for "night". An empty word
        // would make substr throw.
        const std::string announcement = line(quiz::texts::kChooseQuestion) + std::string(entry.hintText) +
                                         line(entry.letterCountText) + line(quiz::texts::kGiveUpHelp) +
                                         line(entry.answerWord.substr(entry.answerWord.size() - 1));
        EXPECT_NE(played.output.find(announcement), std::string::npos);
        EXPECT_NE(played.output.find(line("answer is \"" + std::string(entry.answerWord) + "\"")), std::string::npos);
    }
}

TEST(QuizGame, FiveWinsScoreFiveAndNothingFollowsTheScoreLine) {
    // Difficulty, five pairs of number and answer, then "x" for the pause that follows the score.
    const Played played = playGame({{"2\n"},
                                    {"1\n"},
                                    {"morning\n"},
                                    {"2\n"},
                                    {"night\n"},
                                    {"3\n"},
                                    {"breakfast\n"},
                                    {"4\n"},
                                    {"occupation\n"},
                                    {"5\n"},
                                    {"through\n"},
                                    {"x\n"}});
    // The score line must come straight after the fifth win, with no further number prompt between
    // them.
    EXPECT_TRUE(played.output.ends_with("got it!\r\n\r\n" + line(std::string(quiz::texts::kScore) + "5/5")));
    EXPECT_EQ(played.status, 0);
}

TEST(QuizGame, RefusalsAddPromptsButNoQuestions) {
    // Question 1 is given up and then asked for twice more, and once again after question 4: three
    // refusals. Five different questions are still played before the last line meets the closing
    // pause.
    const Played played = playGame({{"2\n"},
                                    {"1\n"},
                                    {"0\n"},
                                    {"1\n"},
                                    {"1\n"},
                                    {"2\n"},
                                    {"0\n"},
                                    {"3\n"},
                                    {"0\n"},
                                    {"4\n"},
                                    {"0\n"},
                                    {"1\n"},
                                    {"5\n"},
                                    {"0\n"},
                                    {"\n"}});
    std::size_t refusals = 0;
    // Searching on from `at + 1` keeps the same refusal from being found twice.
    for (auto at = played.output.find(quiz::texts::kAlreadyChosen); at != std::string::npos;
         at = played.output.find(quiz::texts::kAlreadyChosen, at + 1)) {
        ++refusals;
    }
    EXPECT_EQ(refusals, 3U);
    EXPECT_TRUE(played.output.ends_with("\r\n\r\n" + line(std::string(quiz::texts::kScore) + "0/5")));
}

struct QuestionCase {
    const char* name;
    std::string_view word;
    std::vector<ReadStep> guesses;
    // Suffixes of the word expected as lines of their own, shortest first.
    std::vector<std::string> reveals;
    std::int32_t score;
    std::int32_t gaveUp;
};

void PrintTo(const QuestionCase& c, std::ostream* os) {
    *os << c.name;
}

class PlayQuestion : public testing::TestWithParam<QuestionCase> {};

TEST_P(PlayQuestion, RevealsFromTheEndAndJudges) {
    MemoryInput input(GetParam().guesses, true);
    MemoryOutput output(true);
    console::Console console(input, output);
    // A fresh state for each case, so the score and the give-up count come from this one question.
    quiz::GameState state;
    quiz::playQuestion(console, GetParam().word, state);
    EXPECT_EQ(state.score, GetParam().score);
    EXPECT_EQ(state.gaveUp, GetParam().gaveUp);

    std::vector<std::string> reveals;
    for (const std::string& reveal : GetParam().reveals) {
        // Line ends on both sides keep "ng" from being found inside "ing"; the second test takes a
        // reveal that opens the output, with no line end before it.
        if (output.bytes().find("\r\n" + reveal + "\r\n") != std::string::npos ||
            output.bytes().starts_with(reveal + "\r\n")) {
            reveals.push_back(reveal);
        }
    }
    EXPECT_EQ(reveals, GetParam().reveals);
    // One question scores 1 or 0, so 0 means lost, whether by misses or by giving up. Both endings
    // are compared with this flag, so a won question must also lack the losing one.
    const bool lost = GetParam().score == 0;
    EXPECT_EQ(output.bytes().ends_with("Too bad!!\r\nanswer is \"" + std::string(GetParam().word) + "\"\r\n\r\n"),
              lost);
    EXPECT_EQ(output.bytes().ends_with("got it!\r\n\r\n"), !lost);
}

// "morning" has seven letters and is revealed up to "orning", so six misses use up its reveals.
const std::vector<ReadStep> kSixMisses(6, ReadStep{"x\n"});

// Running out of reveals leaves `gaveUp` at 0, while "0", the end of input and a failed read each
// make it 1. In the last case "tub" has no line end when the read fails: it is not judged as a
// miss, so "be" is not expected.
INSTANTIATE_TEST_SUITE_P(
    Questions, PlayQuestion,
    testing::Values(
        QuestionCase{"AllRevealsMissed", "morning", kSixMisses, {"g", "ng", "ing", "ning", "rning", "orning"}, 0, 0},
        QuestionCase{"WonAtTheFirstReveal", "morning", {{"morning\n"}}, {"g"}, 1, 0},
        QuestionCase{"WonAtTheLastReveal", "cube", {{"tube\n"}, {"tube\n"}, {"cube\n"}}, {"e", "be", "ube"}, 1, 0},
        QuestionCase{"GivenUpAtTheFirstReveal", "cube", {{"0\n"}}, {"e"}, 0, 1},
        QuestionCase{"LongLineJudgedByItsStart", "cube", {{"cube" + std::string(5000, '!') + "\n"}}, {"e"}, 1, 0},
        // The line read before the input ended is not judged again.
        QuestionCase{"EndOfInputGivesUp", "cube", {{"tub\n"}}, {"e", "be"}, 0, 1},
        QuestionCase{"FailedReadGivesUp", "cube", {{"tub"}, {"", true}}, {"e"}, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
