// Every text the game writes, against the code page 932 form that glibc's
// iconv makes of its Japanese spelling.
#include <gtest/gtest.h>

#include "quiz/quiz_table.h"
#include "quiz/texts.h"
#include "support/cp932.h"

namespace {

using test_support::cp932;

// Keys are compared as raw bytes, so a text saved in UTF-8 by mistake fails even though it reads
// the same; the Japanese spelling is printed because the code page 932 bytes would be unreadable
// in a log.
TEST(Texts, FlowTextsAreTheirJapaneseFormsInCodePage932) {
    const std::pair<std::string_view, std::string> texts[] = {
        {quiz::texts::kTitle, "ペルコクイズ！！"},
        {quiz::texts::kHintsFromEnd, "*ヒントは末尾語から登場！！*"},
        {quiz::texts::kChooseDifficulty, "難度を選択(1～2)"},
        {quiz::texts::kChooseQuestion, "問題番号(1～16)を選択"},
        {quiz::texts::kAlreadyChosen, "一度選択したことがあります"},
        {quiz::texts::kGiveUpHelp, "Give up なら'0'を入力"},
        {quiz::texts::kScore, "点数="},
    };
    for (const auto& [bytes, japanese] : texts) {
        EXPECT_EQ(bytes, cp932(japanese)) << japanese;
    }
}

// Pins the table's order as well as its contents: row i here must be the entry numbered i + 1, so
// "night" at index 1 is question 2.
TEST(Texts, TableRowsAreTheirJapaneseFormsInCodePage932) {
    struct Row {
        std::string_view word;
        std::string meaning;
        int letters;
    };
    const Row rows[quiz::kQuestionCount] = {
        {"morning", "朝", 7},
        {"night", "夜", 5},
        {"breakfast", "朝食", 9},
        {"occupation", "職業", 10},
        {"through", "通り抜ける", 7},
        {"shrimp", "海老", 6},
        {"mountain", "山", 8},
        {"bicycle", "自転車", 7},
        {"interesting", "興味深い", 11},
        {"cube", "正方形", 4},
        {"butter", "バター", 6},
        {"afford", "金銭的余裕がある", 6},
        {"permit", "許す", 6},
        {"transration", "翻訳物", 11},
        {"notwithstanding", "にもかかわらず", 15},
        {"question", "問題", 8},
    };
    for (std::size_t i = 0; i < quiz::kQuestionCount; ++i) {
        const quiz::QuizEntry& entry = quiz::quizTable()[i];
        SCOPED_TRACE(rows[i].word);
        EXPECT_EQ(entry.number, static_cast<std::int32_t>(i + 1));
        // Comparing addresses makes the lookup return the table's own row, not an equal one
        // elsewhere.
        EXPECT_EQ(quiz::findEntry(entry.number), &entry);
        EXPECT_EQ(entry.answerWord, rows[i].word);
        EXPECT_EQ(entry.answerWord.size(), static_cast<std::size_t>(rows[i].letters));
        EXPECT_EQ(entry.hintText, cp932("ヒント=" + rows[i].meaning + "　"));
        EXPECT_EQ(entry.letterCountText, cp932(std::to_string(rows[i].letters) + "文字"));
    }
    // The numbers just outside 1 to 16 must find nothing.
    EXPECT_EQ(quiz::findEntry(0), nullptr);
    EXPECT_EQ(quiz::findEntry(17), nullptr);
}

}  // namespace
