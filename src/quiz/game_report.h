// What a game tells whoever keeps its results, such as a learning platform
// that shows the page: each question played and the score. The game's
// output is the same with or without one.
#pragma once

#include <cstdint>

#include "quiz/quiz_table.h"

namespace quiz {

// Keeps nothing; a report overrides what it needs.
class GameReport {
public:
    virtual ~GameReport() = default;

    // Once per question played, when its last line has been written: `won` is
    // true for a correct guess, false for a question lost or given up. A
    // number that plays nothing, refused or of no question, is not reported.
    virtual void questionPlayed(const QuizEntry& /*entry*/, bool /*won*/) {}

    // Once, when the score line has been written, with the score it shows;
    // a game that ended early has its score so far.
    virtual void gameScored(std::int32_t /*score*/) {}
};

}  // namespace quiz
