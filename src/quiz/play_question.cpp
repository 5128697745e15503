#include "quiz/play_question.h"

#include <string>

#include "quiz/texts.h"

namespace quiz {

void playQuestion(console::Console& console, std::string_view answerWord, GameState& state) {
    // No reveal shows the first letter: the last one shows all but it.
    const std::size_t lastStep = answerWord.size() - 2;
    std::string guessLine;
    for (std::size_t step = 0;; ++step) {
        console.printRevealLine(answerWord.substr(answerWord.size() - (step + 1)));

        // Without a line to judge, the step is a give-up: judging what the
        // storage held before could let an old line win an unanswered question.
        const bool gotLine = console.readLine(guessLine, kGuessLineKept);
        if (!gotLine || guessLine.starts_with('0')) {
            state.gaveUp = 1;
        } else if (guessLine.starts_with(answerWord)) {
            console.printLine(texts::kGotIt);
            console.printBlankLine();
            state.score += 1;
            return;
        }

        console.printLine(texts::kNotEqual);
        console.printBlankLine();
        if (step == lastStep || state.gaveUp == 1) {
            console.printLine(texts::kTooBad);
            console.printText(texts::kAnswerIs);
            console.printText(answerWord);
            console.printLine(texts::kAnswerEnd);
            console.printBlankLine();
            return;
        }
    }
}

}  // namespace quiz
