// What one game keeps from its start to its end.
#pragma once

#include <array>
#include <cstdint>

#include "quiz/quiz_table.h"

namespace quiz {

inline constexpr std::int32_t kQuestionsPerGame = 5;

struct GameState {
    std::int32_t difficulty = 0;  // 1 shows the meaning hints; any other value hides them
    std::int32_t questionsPlayed = 0;
    std::int32_t score = 0;
    const QuizEntry* currentEntry = nullptr;  // the entry announced last
    std::int32_t gaveUp = 0;                  // 1 once the player gave the current question up
};

// Slot N is 1 once question N has been played; slot 0 and slots 17 to 19 are
// never used.
using AskedMarks = std::array<std::int32_t, 20>;

}  // namespace quiz
