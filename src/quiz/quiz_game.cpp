#include "quiz/quiz_game.h"

#include "quiz/game_state.h"
#include "quiz/play_question.h"
#include "quiz/quiz_table.h"
#include "quiz/texts.h"

namespace quiz {

int QuizGame(console::Console& console, GameReport& report) {
    // 1. A fresh game.
    AskedMarks asked{};
    GameState state;

    // 2. The opening lines.
    console.printLine(texts::kTitle);
    console.printLine(texts::kHintsFromEnd);
    console.printLine(texts::kChooseDifficulty);

    // 3. The difficulty, taken as it comes. A number prompt that gets no number
    // closes the game: the number reader never reads again, so waiting on
    // would only spin.
    bool numbersLeft = console.readNumber(state.difficulty);

    // 4. to 9. Five questions.
    while (numbersLeft && state.questionsPlayed < kQuestionsPerGame) {
        state.gaveUp = 0;
        console.printLine(texts::kChooseQuestion);
        std::int32_t questionNumber = 0;
        numbersLeft = console.readNumber(questionNumber);
        const QuizEntry* entry = numbersLeft ? findEntry(questionNumber) : nullptr;
        if (entry == nullptr) {
            continue;  // no such question: prompt again
        }
        std::int32_t& mark = asked[static_cast<std::size_t>(questionNumber)];
        if (mark != 0) {
            console.printLine(texts::kAlreadyChosen);
            continue;
        }
        state.currentEntry = entry;
        if (state.difficulty == 1) {
            console.printText(entry->hintText);
        }
        console.printLine(entry->letterCountText);
        console.printLine(texts::kGiveUpHelp);
        mark += 1;
        const std::int32_t scoreBefore = state.score;
        playQuestion(console, state.currentEntry->answerWord, state);
        state.questionsPlayed += 1;
        report.questionPlayed(*entry, state.score > scoreBefore);
    }

    // 10. The score line, such as 点数=3/5.
    console.printText(texts::kScore);
    console.printNumber(state.score);
    console.printLine(texts::kOutOfFive);
    report.gameScored(state.score);

    // 11. One more character, whatever it is, before the game ends.
    char ch = 0;
    console.readChar(ch);

    // 12. The exit status.
    return 0;
}

int QuizGame(console::Console& console) {
    GameReport none;
    return QuizGame(console, none);
}

}  // namespace quiz
