// The Windows program on Wine's console over a pseudo-terminal, in a UTF-8
// locale: the console starts at code page 437, as a Western Windows does, and
// the game must set it to 932 to be read, then give 437 back. The game runs
// as the child of a probe that prints the console's code pages after it.
// Wine's console echoes each typed line and wraps its writes in cursor hide
// and show sequences; the screen is what is left without them and the CRs.
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/dialogue.h"

namespace {

using test_support::ChildProcess;

std::string screen(std::string raw) {
    for (const std::string_view sequence : {"\x1b[?25l", "\x1b[?25h"}) {
        for (auto at = raw.find(sequence); at != std::string::npos; at = raw.find(sequence, at)) {
            raw.erase(at, sequence.size());
        }
    }
    std::erase(raw, '\r');
    return raw;
}

TEST(GameOnWineConsole, ShowsJapaneseAndLeavesTheCodePageAsItWas) {
    ChildProcess child =
        ChildProcess::onTerminal({.modes = ChildProcess::TerminalOptions::Modes::raw, .locale = "C.UTF-8"});
    std::string expected;
    for (const test_support::Exchange& exchange : test_support::wholeGame(1)) {
        // Enter is a CR at a terminal; the console echoes the line.
        std::string typed = exchange.typed;
        std::replace(typed.begin(), typed.end(), '\n', '\r');
        child.send(typed);
        expected += exchange.typed + screen(test_support::shownBytes(exchange, test_support::Encoding::utf8));
        while (screen(child.output()).size() < expected.size() && child.readUntil(child.output().size() + 1)) {
        }
        // After the last Enter the probe's line may come in the same read.
        ASSERT_EQ(screen(child.output()).substr(0, expected.size()), expected);
    }
    expected += "code pages after the game: 437 437\n";
    EXPECT_EQ(child.finish(), 0);
    EXPECT_EQ(screen(child.output()), expected);
}

}  // namespace
