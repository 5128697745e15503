// One question: the answer word revealed from its end, one more letter at a
// time, and the player's guess after every reveal.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/console.h"
#include "quiz/game_state.h"

namespace quiz {

// How much of a guess line is kept: more than the longest word, so a longer
// line judges the same, and a line of any length costs no more memory.
inline constexpr std::size_t kGuessLineKept = 19;

// Plays `answerWord`, of at least two letters as every word of the table has.
// Adds 1 to `state.score` on a win; sets `state.gaveUp` on a give-up.
void playQuestion(console::Console& console, std::string_view answerWord, GameState& state);

}  // namespace quiz
