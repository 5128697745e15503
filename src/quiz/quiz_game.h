// A whole game: the opening lines, the difficulty, five questions chosen by
// number, the score and the closing pause.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "quiz/game_report.h"

namespace quiz {

// Plays one game on `console` and returns the exit status, 0. `report` hears
// of each question played and of the score.
int QuizGame(console::Console& console, GameReport& report);

// The same game, its results kept by no one.
int QuizGame(console::Console& console);

}  // namespace quiz
