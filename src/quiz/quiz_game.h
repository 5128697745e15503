// A whole game: the opening lines, the difficulty, five questions chosen by
// number, the score and the closing pause.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace quiz {

// Plays one game on `console` and returns the exit status, 0.
int QuizGame(console::Console& console);

}  // namespace quiz
