/*
 * Runs short sequences of print calls against an in-memory channel and compares the exact bytes
 * that arrive. The formatted calls share one failure state, and the reveal line reports its own
 * result without setting or obeying that state. Both kinds turn a line feed inside a text into CR
 * LF. The table covers output that succeeds, and the tests after it refuse one write, chosen by
 * its index from 0, to see what each kind of call does next.
 */
#include "console/output.h"

#include <gtest/gtest.h>

#include <functional>

#include "console/memory_channel.h"

namespace {

using console::ConsoleOutput;
using console::MemoryOutput;

struct OutputCase {
    const char* name;
    // The calls run in order on an output made for this case alone, so no failure carries over
    // from another case.
    std::function<void(ConsoleOutput&)> calls;
    std::string bytes;
};

void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

class OutputBytes : public testing::TestWithParam<OutputCase> {};

TEST_P(OutputBytes, AreExactlyThese) {
    MemoryOutput channel;
    ConsoleOutput output(channel);
    GetParam().calls(output);
    EXPECT_EQ(channel.bytes(), GetParam().bytes);
    EXPECT_FALSE(output.failed());
}

// Stands before the table because the last case uses it both for the call and for the expected
// bytes.
const std::string kLong(5000, 'x');

// Some literals are cut in two after a hex escape, because an escape takes in every hex digit that
// follows: "\x40" and "7" written together would be read as one longer escape. The texts are code
// page 932 bytes and must arrive unchanged.
INSTANTIATE_TEST_SUITE_P(
    Operations, OutputBytes,
    testing::Values(OutputCase{"HintAndLetterCountShareALine",
                               [](ConsoleOutput& o) {
                                   o.printText("\x83\x71\x83\x93\x83\x67=\x92\xA9\x81\x40");  // ヒント=朝　
                                   o.printLine("7\x95\xB6\x8E\x9A");                          // 7文字
                               },
                               "\x83\x71\x83\x93\x83\x67=\x92\xA9\x81\x40"
                               "7\x95\xB6\x8E\x9A\r\n"},
                    OutputCase{"LineThenBlankLine",
                               [](ConsoleOutput& o) {
                                   o.printLine("not equal!");
                                   o.printBlankLine();
                               },
                               "not equal!\r\n\r\n"},
                    OutputCase{"EmptyTextOnEitherPath",
                               [](ConsoleOutput& o) {
                                   o.printLine("");
                                   // An empty reveal still writes its line end, as an empty
                                   // printLine does.
                                   o.printRevealLine("");
                               },
                               "\r\n\r\n"},
                    OutputCase{"RevealLineKeepsItsPlaceAmongFormattedCalls",
                               [](ConsoleOutput& o) {
                                   o.printLine("Give up");
                                   // The expected bytes keep the order of the calls, so text from
                                   // the formatted calls must not be held back past a reveal line.
                                   o.printRevealLine("ht");
                                   o.printLine("got it!");
                               },
                               "Give up\r\nht\r\ngot it!\r\n"},
                    OutputCase{"ScoreLine",
                               [](ConsoleOutput& o) {
                                   // The expected bytes spell out the whole line: after the two
                                   // characters come 3D 33 2F 35 for "=3/5", then 0D 0A.
                                   o.printText("\x93\x5F\x90\x94=");  // 点数=
                                   o.printNumber(3);
                                   o.printLine("/5");
                               },
                               "\x93\x5F\x90\x94\x3D\x33\x2F\x35\x0D\x0A"},
                    OutputCase{"NumbersInPlainDecimal",
                               [](ConsoleOutput& o) {
                                   // INT32_MIN has no positive counterpart in 32 bits, so printing
                                   // it by negating first would overflow.
                                   for (const std::int32_t n : {0, -12, 1234567, INT32_MAX, INT32_MIN}) {
                                       o.printNumber(n);
                                       o.printText(" ");
                                   }
                               },
                               "0 -12 1234567 2147483647 -2147483648 "},
                    OutputCase{"EveryLineFeedInATextBecomesCrLf",
                               [](ConsoleOutput& o) {
                                   // Two line feeds in a row become two CR LF pairs, which keeps
                                   // the blank line between b and c.
                                   o.printText("a\nb\n\nc");
                                   o.printRevealLine("d\ne");
                               },
                               "a\r\nb\r\n\r\nc"
                               "d\r\ne\r\n"},
                    OutputCase{"CarriageReturnsPassUnchanged",
                               [](ConsoleOutput& o) {
                                   o.printText("a\rb");
                                   // Only the line feed is translated, so a text that already
                                   // holds CR LF comes out as CR CR LF.
                                   o.printLine("c\r\nd");
                               },
                               "a\rb"
                               "c\r\r\nd\r\n"},
                    OutputCase{"LongTextIsWrittenWhole", [](ConsoleOutput& o) { o.printLine(kLong); }, kLong + "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// After the formatted path's first failed write, it writes nothing more; the
// reveal line still goes out.
TEST(OutputFailure, StopsTheFormattedPathForGoodButNotTheRevealLine) {
    // Traced: write 0 carries "first", write 1 is its line end and is refused. The formatted calls
    // after that write nothing, so the reveal's "ht" follows "first" directly on the same line.
    MemoryOutput channel;
    channel.refuseWrite(1);  // the line end of the first printLine
    ConsoleOutput output(channel);
    output.printLine("first");
    EXPECT_TRUE(output.failed());
    output.printLine("second");
    output.printText("third");
    output.printNumber(4);
    output.printBlankLine();
    EXPECT_TRUE(output.printRevealLine("ht"));
    // The reveal line got through, but that does not clear the failure state, so this call is
    // dropped too.
    output.printLine("fifth");
    EXPECT_EQ(channel.bytes(), "firstht\r\n");
    EXPECT_TRUE(output.failed());
}

TEST(OutputFailure, ARefusedTextDropsItsLineEnd) {
    MemoryOutput channel;
    channel.refuseWrite(0);
    ConsoleOutput output(channel);
    output.printLine("lost");
    EXPECT_EQ(channel.bytes(), "");
    // The refused text counts as a write, and the line end after it is not even tried.
    EXPECT_EQ(channel.writeCount(), 1U);
}

TEST(OutputFailure, RevealLineReportsItsOwnFailureOnly) {
    MemoryOutput channel;
    channel.refuseWrite(0);
    ConsoleOutput output(channel);
    // The refused write belongs to the reveal line, which returns false and leaves failed() alone,
    // so the following printLine arrives whole.
    EXPECT_FALSE(output.printRevealLine("g"));
    EXPECT_FALSE(output.failed());
    output.printLine("got it!");
    EXPECT_EQ(channel.bytes(), "got it!\r\n");
}

}  // namespace
