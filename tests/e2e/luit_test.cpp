// The game through luit, as on a terminal set to Shift_JIS behind luit: luit
// turns the game's code page 932 into UTF-8 and what is typed in UTF-8 into
// code page 932, with the game in the C locale so that it translates nothing
// itself (LC_ALL=C luit -encoding SJIS -- peruko-quiz). luit's own terminal
// echoes and turns line ends into CR CR LF, so this follows the texts, not
// every byte.
#include <gtest/gtest.h>

#include "support/child_process.h"

namespace {

using test_support::ChildProcess;

TEST(GameThroughLuit, ShowsUtf8AndTakesUtf8Input) {
    // luit sets its terminal's modes itself, as a terminal emulator leaves them.
    ChildProcess child =
        ChildProcess::onTerminal({.modes = ChildProcess::TerminalOptions::Modes::asNew, .locale = "C"});
    std::size_t at = 0;
    auto expectShown = [&](std::string_view text) {
        const std::size_t found = child.readUntilShown(text, at);
        ASSERT_NE(found, std::string::npos) << "never shown: " << text << "\nshown so far:\n" << child.output();
        at = found + text.size();
    };
    expectShown("ペルコクイズ！！");
    expectShown("難度を選択");
    child.send("1\r");
    expectShown("問題番号");
    child.send("2\r");
    expectShown("ヒント=夜　5文字");
    expectShown("Give up なら'0'を入力");
    // A full-width digit is two code page 932 bytes, not the digit 0: an
    // ordinary miss, followed by the next reveal.
    child.send("０\r");
    expectShown("not equal!");
    expectShown("ht");
    EXPECT_EQ(child.output().find("Too bad!!"), std::string::npos);
    child.send("night\r");
    expectShown("got it!");
    expectShown("問題番号");
    child.send("end\r");
    expectShown("点数=1/5");
    child.send("\r");
    EXPECT_EQ(child.finish(), 0);
}

}  // namespace
