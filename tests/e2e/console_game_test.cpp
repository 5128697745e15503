// The game on a pseudo-terminal, as a player at a console meets it: one read
// is one typed line, Ctrl+D at the start of a line is the end of input, and
// 0x1A arrives as a byte. In the C locale the terminal gets the game's own
// code page 932; in a UTF-8 locale it gets UTF-8 and types UTF-8.
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/dialogue.h"

namespace {

using test_support::ChildProcess;
using test_support::Dialogue;
using test_support::Encoding;
using test_support::Exchange;

const std::string& kChoose = test_support::kChooseLine;
const std::string& kGiveUp = test_support::kGiveUpLine;

// The opening lines and the difficulty typed; the selection prompt follows.
Dialogue opening(const std::string& difficulty) {
    // An exchange pairs what is typed with the lines shown in answer. The first types nothing,
    // because the opening lines appear unasked.
    return {{"", test_support::kOpeningLines}, {difficulty + "\n", {kChoose}}};
}

// What a lost question shows after its last guess, up to the next prompt.
std::vector<std::string> lost(const std::string& word) {
    std::vector<std::string> lines = test_support::lostLines(word);
    // The selection prompt follows a lost question, so a case can go straight on to the next
    // number typed.
    lines.push_back(kChoose);
    return lines;
}

// Appends the tail after the head, since exchanges are played in order. It lets the tables below
// join a shared opening to the lines of one case.
Dialogue operator+(Dialogue head, const Dialogue& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Plays a dialogue against a fresh game on its own terminal. The whole output is compared for
// equality, so an extra line fails a case as surely as a missing one, and the game must also exit
// with status 0.
void expectPlays(const Dialogue& dialogue, Encoding encoding = Encoding::codePage932) {
    // The locale is what makes the game choose its terminal encoding, so it has to match the
    // encoding used for typing and for the expected text.
    ChildProcess child = ChildProcess::onTerminal({.locale = encoding == Encoding::utf8 ? "C.UTF-8" : "C"});
    const int status = test_support::play(child, dialogue, encoding);
    EXPECT_EQ(child.output(), test_support::allShown(dialogue, encoding));
    EXPECT_EQ(status, 0);
}

// The parameter is the difficulty handed to wholeGame.
class WholeGameOnConsole : public testing::TestWithParam<int> {};

TEST_P(WholeGameOnConsole, PlaysLineByLine) {
    expectPlays(test_support::wholeGame(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Difficulty, WholeGameOnConsole, testing::Values(1, 2),
                         [](const auto& info) { return "Difficulty" + std::to_string(info.param); });

// Every reveal of "notwithstanding" missed: fourteen of them, the last
// showing all but the first letter.
Dialogue longestWordLost() {
    Dialogue dialogue = opening("2");
    const std::string word = "notwithstanding";
    // The first reveal, the last letter, comes together with the word's length and needs no miss.
    dialogue.push_back({"15\n", {"15文字", kGiveUp, "g"}});
    // Each miss uncovers one more letter from the end. With 15 letters, shown runs from 2 to 14:
    // the first miss shows "ng" and the thirteenth "otwithstanding". Together with the "g" above,
    // that makes the fourteen reveals.
    for (std::size_t shown = 2; shown < word.size(); ++shown) {
        dialogue.push_back({"x\n", {"not equal!", "", word.substr(word.size() - shown)}});
    }
    // With all but one letter shown there is nothing left to reveal, so this miss loses the
    // question.
    dialogue.push_back({"x\n", lost(word)});
    // Not a number, so the selection prompt closes the game and prints the score.
    dialogue.push_back({"end\n", {"点数=0/5"}});
    dialogue.push_back({"\n", {}});
    return dialogue;
}

// Shared by the two suites below, which play the same kind of dialogue in different encodings.
struct ConsoleCase {
    const char* name;
    // A line the game does not wait for has no exchange here. What it prints without new input is
    // listed under the exchange before, which is how a case shows that a read returned at once.
    Dialogue dialogue;
};

void PrintTo(const ConsoleCase& c, std::ostream* os) {
    *os << c.name;
}

// Dialogues in the C locale, where the game's code page 932 reaches the terminal untranslated.
class ConsoleDialogue : public testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleDialogue, ShowsExactlyThis) {
    expectPlays(GetParam().dialogue);
}

// A selection prompt given something that is not a number closes the game;
// these cases end that way after the behaviour they show.
const Exchange kCloseWithNoScore{"end\n", {"点数=0/5"}};
// The Enter that ends the closing pause, which shows nothing. Ctrl+D at the difficulty prompt
// leaves no end mark, so the pause after it still waits for this line. A 0x1A at a number prompt
// leaves the mark set, so the pause ends by itself and that case goes without kPause.
const Exchange kPause{"\n", {}};

// A guess gives up only if its first byte is "0": "0abc" does, while " 0" and the full-width zero
// are misses. Only as many letters as the word has are compared, so "morningX" wins. After "5
// apple" or "3.5" the number reader still holds the rest of the line, so the next selection prompt
// fails without waiting and the score follows at once. After "abc\x1a" the guess "abc" misses, the
// next guess read stops at the mark and gives up, and the following number read clears it. "-" and
// then "3" make -3, which is outside the table.
INSTANTIATE_TEST_SUITE_P(
    Game, ConsoleDialogue,
    testing::Values(
        ConsoleCase{"CubeLostAfterEveryReveal", opening("2") + Dialogue{{"10\n", {"4文字", kGiveUp, "e"}},
                                                                        {"tube\n", {"not equal!", "", "be"}},
                                                                        {"tube\n", {"not equal!", "", "ube"}},
                                                                        {"tube\n", lost("cube")},
                                                                        kCloseWithNoScore,
                                                                        kPause}},
        ConsoleCase{"LongestWordHasFourteenReveals", longestWordLost()},
        ConsoleCase{"MissesUntilTheLastRevealThenWins",
                    opening("2") + Dialogue{{"1\n", {"7文字", kGiveUp, "g"}},
                                            {"Morning\n", {"not equal!", "", "ng"}},
                                            {"morn\n", {"not equal!", "", "ing"}},
                                            {"\n", {"not equal!", "", "ning"}},
                                            {" 0\n", {"not equal!", "", "rning"}},
                                            {"０\n", {"not equal!", "", "orning"}},
                                            {"morning \n", {"got it!", "", kChoose}},
                                            {"end\n", {"点数=1/5"}},
                                            kPause}},
        ConsoleCase{
            "LineBeginningWithZeroGivesUp",
            opening("2") +
                Dialogue{{"6\n", {"6文字", kGiveUp, "p"}}, {"0abc\n", lost("shrimp")}, kCloseWithNoScore, kPause}},
        ConsoleCase{"OnlyTheWordsLengthIsCompared", opening("2") + Dialogue{{"1\n", {"7文字", kGiveUp, "g"}},
                                                                            {"morningX\n", {"got it!", "", kChoose}},
                                                                            {"end\n", {"点数=1/5"}},
                                                                            kPause}},
        ConsoleCase{"QuestionFourteenWantsItsOwnSpelling",
                    opening("2") + Dialogue{{"14\n", {"11文字", kGiveUp, "n"}},
                                            {"translation\n", {"not equal!", "", "on"}},
                                            {"transration\n", {"got it!", "", kChoose}},
                                            {"end\n", {"点数=1/5"}},
                                            kPause}},
        ConsoleCase{
            "DifficultyOtherThanOneHidesTheHints",
            opening("3") +
                Dialogue{{"1\n", {"7文字", kGiveUp, "g"}}, {"0\n", lost("morning")}, kCloseWithNoScore, kPause}},
        ConsoleCase{"NumbersOutsideTheTablePromptAgain",
                    opening("1") + Dialogue{{"0\n", {kChoose}},
                                            {"-3\n", {kChoose}},
                                            {"17\n", {kChoose}},
                                            {"10\n", {"ヒント=正方形　4文字", kGiveUp, "e"}},
                                            {"0\n", lost("cube")},
                                            {"10\n", {"一度選択したことがあります", kChoose}},
                                            kCloseWithNoScore,
                                            kPause}},
        ConsoleCase{"DifficultyThatIsNoNumberClosesTheGame",
                    Dialogue{{"", test_support::kOpeningLines}, {"abc\n", {"点数=0/5"}}, kPause}},
        ConsoleCase{"EndOfInputAtADifficultyPromptClosesTheGame",
                    Dialogue{{"", test_support::kOpeningLines}, {"\x04", {"点数=0/5"}}, kPause}},
        ConsoleCase{"CtrlZAtANumberPromptEndsEveryLaterRead", opening("2") + Dialogue{{"\x1a\n", {"点数=0/5"}}}},
        ConsoleCase{
            "EndOfInputAtAGuessPromptGivesUp",
            opening("2") +
                Dialogue{{"4\n", {"10文字", kGiveUp, "n"}}, {"\x04", lost("occupation")}, kCloseWithNoScore, kPause}},
        ConsoleCase{"CtrlZAtAGuessPromptGivesUpUntilTheNextNumber",
                    opening("2") + Dialogue{{"7\n", {"8文字", kGiveUp, "n"}},
                                            {"abc\x1a\n",
                                             {"not equal!", "", "in", "not equal!", "", "Too bad!!",
                                              "answer is \"mountain\"", "", kChoose}},
                                            {"8\n", {"7文字", kGiveUp, "e"}},
                                            {"\x1a\n", lost("bicycle")},
                                            kCloseWithNoScore,
                                            kPause}},
        ConsoleCase{"TextAfterANumberWaitsForTheNextNumberRead",
                    opening("2") + Dialogue{{"5 apple\n", {"7文字", kGiveUp, "h"}},
                                            {"through\n", {"got it!", "", kChoose, "点数=1/5"}},
                                            kPause}},
        ConsoleCase{"FractionTakesItsWholePart",
                    opening("2") + Dialogue{{"3.5\n", {"9文字", kGiveUp, "t"}},
                                            {"breakfast\n", {"got it!", "", kChoose, "点数=1/5"}},
                                            kPause}},
        ConsoleCase{"SignAloneThenDigitsOnTheNextLine",
                    opening("2") + Dialogue{{"-\n", {}}, {"3\n", {kChoose}}, kCloseWithNoScore, kPause}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GameOnUtf8Terminal, WholeGameShowsEveryTextInUtf8) {
    // Difficulty 1 is the one that shows the hints, so this game puts the most Japanese text
    // through the translation.
    expectPlays(test_support::wholeGame(1), Encoding::utf8);
}

// A fixture of its own because the same kind of case is played here with a UTF-8 locale and UTF-8
// typing.
class Utf8TerminalDialogue : public testing::TestWithParam<ConsoleCase> {};

TEST_P(Utf8TerminalDialogue, ShowsExactlyThis) {
    expectPlays(GetParam().dialogue, Encoding::utf8);
}

// あ in UTF-8 is three bytes: after 510 letters, the first 512 bytes of the
// line end inside it.
const std::string kLineCutInsideACharacter = std::string(510, 'x') + "あいう\n";

// The full-width zero becomes a two-byte character that does not begin with "0", so it is a miss.
// The wide space before the 2 makes the selection read fail, which closes the game. The cut line
// is 520 bytes of UTF-8 and takes more than one read, yet it must count as one guess: a second
// "not equal!" would mean that it had been split. The emoji has no code page 932 form and reaches
// the game as a question mark, an ordinary wrong guess.
INSTANTIATE_TEST_SUITE_P(Typed, Utf8TerminalDialogue,
                         testing::Values(ConsoleCase{"FullWidthZeroIsAMissNotAGiveUp",
                                                     opening("2") + Dialogue{{"2\n", {"5文字", kGiveUp, "t"}},
                                                                             {"０\n", {"not equal!", "", "ht"}},
                                                                             {"night\n", {"got it!", "", kChoose}},
                                                                             {"end\n", {"点数=1/5"}},
                                                                             kPause}},
                                         ConsoleCase{"IdeographicSpaceBeforeAQuestionNumberFailsTheRead",
                                                     opening("2") + Dialogue{{"　2\n", {"点数=0/5"}}, kPause}},
                                         ConsoleCase{"LineCutInsideACharacterIsOneGuess",
                                                     opening("2") +
                                                         Dialogue{{"2\n", {"5文字", kGiveUp, "t"}},
                                                                  {kLineCutInsideACharacter, {"not equal!", "", "ht"}},
                                                                  {"0\n", lost("night")},
                                                                  kCloseWithNoScore,
                                                                  kPause}},
                                         ConsoleCase{"CharacterWithoutACodePage932FormIsAMiss",
                                                     opening("2") + Dialogue{{"2\n", {"5文字", kGiveUp, "t"}},
                                                                             {"😀\n", {"not equal!", "", "ht"}},
                                                                             {"night\n", {"got it!", "", kChoose}},
                                                                             {"end\n", {"点数=1/5"}},
                                                                             kPause}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
