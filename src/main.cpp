#include "console/console.h"
#include "console/standard_streams.h"
#include "quiz/quiz_game.h"

int main() {
    console::StandardStreams streams = console::openStandardStreams();
    console::Console console(*streams.input, *streams.output);
    // Every write has reached standard output when it returns; nothing is
    // left to write out here. The streams go after the game, and with them
    // what opening them changed in the console.
    return quiz::QuizGame(console);
}
