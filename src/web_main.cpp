// The game in a web host, the page or the Node command: as src/main.cpp,
// with its results handed to the host as well, for a learning platform that
// keeps them. The host's calls are listed in console/web_channel.h.
#include <emscripten.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "console/channel.h"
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

// The rehearsal's console: a console's input that gives the lines of a
// fixed text one per read, and an output that lets everything go.
class RehearsalInput : public console::InputChannel {
public:
    explicit RehearsalInput(std::string_view lines) : lines_(lines) {}

    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override {
        const std::size_t end = lines_.find('\n');
        const std::size_t line = end == std::string_view::npos ? lines_.size() : end + 1;
        const std::size_t count = std::min(line, capacity);
        lines_.copy(buffer, count);
        lines_.remove_prefix(count);
        return count;
    }
    bool isConsole() const override { return true; }

private:
    std::string_view lines_;
};

class RehearsalOutput : public console::OutputChannel {
public:
    bool write(std::string_view /*bytes*/) override { return true; }
    bool isConsole() const override { return true; }
};

}  // namespace

// A game played in memory, whose output goes nowhere and which reports
// nothing: the page calls it once while the player reads the opening, with
// the game paused at a read, so that a browser that compiles the
// game's code at its first call (Chromium compiles each WebAssembly function
// so) has compiled what the player's lines will run before the first key.
// Its lines make every part of the game run: a difficulty with hints, a
// question with a guess wrong and given up, one chosen again, a number of no
// question, and the end of input, where the game writes its score and ends.
extern "C" EMSCRIPTEN_KEEPALIVE void rehearse() {
    RehearsalInput input("1\n2\nx\n0\n2\n17\n");
    RehearsalOutput output;
    console::Console console(input, output);
    quiz::QuizGame(console);
}

int main() {
    console::StandardStreams streams = console::openStandardStreams();
    console::Console console(*streams.input, *streams.output);
    WebReport report;
    return quiz::QuizGame(console, report);
}
