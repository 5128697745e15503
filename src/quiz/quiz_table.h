// The sixteen questions of the quiz, fixed for every game.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quiz {

struct QuizEntry {
    std::int32_t number;               // 1 to 16: how the player chooses it
    std::string_view answerWord;       // lower-case ASCII, 4 to 15 letters
    std::string_view hintText;         // code page 932: ヒント=, the meaning, an ideographic space
    std::string_view letterCountText;  // code page 932: the letter count and 文字
};

inline constexpr std::int32_t kQuestionCount = 16;

using QuizTable = std::array<QuizEntry, kQuestionCount>;

const QuizTable& quizTable();

// The entry chosen by `number`, or nullptr when no question has that number.
const QuizEntry* findEntry(std::int32_t number);

}  // namespace quiz
