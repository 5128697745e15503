// The game in a web host, the page or the Node command: as src/main.cpp,
// with its results handed to the host as well, for a learning platform that
// keeps them. The host's calls are listed in console/web_channel.h.
#include <emscripten.h>

#include "console/console.h"
#include "console/standard_streams.h"
#include "quiz/game_report.h"
#include "quiz/quiz_game.h"

namespace {

// The host's side, in JavaScript, laid out as JavaScript. A host may keep no
// results, as the Node command's does; and a host's failure to keep one is
// its own, never a reason to stop the game.
// clang-format off

EM_JS(void, hostQuestionPlayed, (int number, const char* answerWord, int size, int won), {
    if (typeof Module.consoleHost.questionPlayed === "function") {
        try {
            Module.consoleHost.questionPlayed(number, UTF8ToString(answerWord, size), won !== 0);
        } catch (error) {
        }
    }
});

EM_JS(void, hostGameScored, (int score), {
    if (typeof Module.consoleHost.gameScored === "function") {
        try {
            Module.consoleHost.gameScored(score);
        } catch (error) {
        }
    }
});

// clang-format on

class WebReport : public quiz::GameReport {
public:
    void questionPlayed(const quiz::QuizEntry& entry, bool won) override {
        // The word is a view, not a C string: its size goes with it.
        hostQuestionPlayed(entry.number, entry.answerWord.data(), static_cast<int>(entry.answerWord.size()),
                           won ? 1 : 0);
    }

    void gameScored(std::int32_t score) override { hostGameScored(score); }
};

}  // namespace

int main() {
    console::StandardStreams streams = console::openStandardStreams();
    console::Console console(*streams.input, *streams.output);
    WebReport report;
    return quiz::QuizGame(console, report);
}
