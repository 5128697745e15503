/*
 * Turns scripted dialogues into the exact bytes expected on screen and plays them against a
 * running child. All the expected output is built by screenBytes, so play's waiting and a caller's
 * comparison with allShown count the same bytes when given the same encoding. wholeGame supplies a
 * complete script.
 */
#include "support/dialogue.h"

namespace test_support {

std::vector<std::string> lostLines(const std::string& word) {
    return {"not equal!", "", "Too bad!!", "answer is \"" + word + "\"", ""};
}

std::string screenBytes(const std::vector<std::string>& lines, Encoding encoding) {
    std::string bytes;
    for (const std::string& line : lines) {
        // An empty line still yields CR LF, which is how the scripts express blank lines.
        bytes += (encoding == Encoding::utf8 ? line : cp932(line)) + "\r\n";
    }
    return bytes;
}

std::string shownBytes(const Exchange& exchange, Encoding encoding) {
    return screenBytes(exchange.shown, encoding);
}

std::string allShown(const Dialogue& dialogue, Encoding encoding) {
    std::string bytes;
    for (const Exchange& exchange : dialogue) {
        bytes += shownBytes(exchange, encoding);
    }
    return bytes;
}

std::string allTyped(const Dialogue& dialogue) {
    std::string bytes;
    for (const Exchange& exchange : dialogue) {
        bytes += exchange.typed;
    }
    return bytes;
}

// expected is the running total of bytes from earlier exchanges, so input goes out only after all
// of them have arrived. The encoding must match what the child writes: "夜" counts 3 bytes in UTF-8
// but 2 in code page 932, and a wrong total would wait for the time-out or type too early.
int play(ChildProcess& child, const Dialogue& dialogue, Encoding encoding) {
    std::size_t expected = 0;
    for (const Exchange& exchange : dialogue) {
        if (!child.readUntil(expected)) {
            break;  // the game stopped early; the caller's comparison shows where
        }
        child.send(exchange.typed);
        expected += shownBytes(exchange, encoding).size();
    }
    return child.finish();
}

Dialogue wholeGame(int difficulty) {
    const bool hints = difficulty == 1;
    auto announce = [hints](const std::string& hint, const std::string& count) {
        return hints ? hint + "　" + count : count;
    };
    const std::string& choose = kChooseLine;
    const std::string& giveUp = kGiveUpLine;
    std::vector<std::string> butterLost = lostLines("butter");
    // The game goes on after this loss, so the prompt for the next question follows in the same
    // exchange.
    butterLost.push_back(choose);
    return {
        {"", kOpeningLines},
        {std::to_string(difficulty) + "\n", {choose}},
        {"2\n", {announce("ヒント=夜", "5文字"), giveUp, "t"}},
        {"light\n", {"not equal!", "", "ht"}},
        {"night\n", {"got it!", "", choose}},
        {"2\n", {"一度選択したことがあります", choose}},
        {"11\n", {announce("ヒント=バター", "6文字"), giveUp, "r"}},
        {"0\n", butterLost},
        {"16\n", {announce("ヒント=問題", "8文字"), giveUp, "n"}},
        {"question\n", {"got it!", "", choose}},
        {"13\n", {announce("ヒント=許す", "6文字"), giveUp, "t"}},
        {"permit\n", {"got it!", "", choose}},
        {"1\n", {announce("ヒント=朝", "7文字"), giveUp, "g"}},
        {"morning\n", {"got it!", "", "点数=4/5"}},
        {"\n", {}},
    };
}

}  // namespace test_support
