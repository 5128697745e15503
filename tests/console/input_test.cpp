/*
 * Scripts what each read of the input returns and checks what the chunk filter, the number reader
 * and the line reader make of it. The chunk tests put a StandardInput directly on a MemoryInput,
 * while the others go through ScriptedConsole and so through a whole Console. They check results,
 * the bytes a reader still holds and the number of reads made, which pins down when a refill
 * happens. The two readers keep separate pending bytes but share one input and its end mark, so
 * the order of calls decides which reader gets which step of a script.
 */
#include <gtest/gtest.h>

#include <optional>

#include "console/console.h"
#include "console/memory_channel.h"

namespace {

using console::Console;
using console::MemoryInput;
using console::MemoryOutput;
using console::ReadStep;
using console::StandardInput;

// A console whose input is a script of reads: each step is what one read
// gives, as a line typed at a console or a chunk of a file.
struct ScriptedConsole {
    explicit ScriptedConsole(std::vector<ReadStep> steps) : input(std::move(steps)) {}
    MemoryInput input;
    MemoryOutput output;
    // Declared last because members are initialised in declaration order and this one is built
    // from the two channels above.
    Console console{input, output};
};

// The flag makes the step a failed read. An empty step without it is a read of zero bytes, which
// is the end of input.
const ReadStep kFailedRead{"", true};

// --- readChunk ---

struct ChunkCase {
    const char* name;
    std::vector<ReadStep> steps;
    std::optional<std::string> delivered;  // nothing: a failed read
    // True when this call met 0x1A. The bytes before it are still delivered, and the rest of that
    // read is dropped.
    bool endMark;
    // Reads taken from the channel by the one call, which is 2 when the first chunk held nothing
    // but carriage returns.
    std::size_t reads;
};

// GoogleTest finds this overload through the argument's namespace and prints the name instead of
// the raw bytes of the case.
void PrintTo(const ChunkCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadChunk : public testing::TestWithParam<ChunkCase> {};

TEST_P(ReadChunk, FiltersOneRead) {
    MemoryInput channel(GetParam().steps);
    StandardInput input(channel);
    char buffer[console::kChunkSize];
    const auto count = input.readChunk(buffer);
    ASSERT_EQ(count.has_value(), GetParam().delivered.has_value());
    // A failed read has no count, so there is nothing in the buffer to compare.
    if (count) {
        EXPECT_EQ(std::string(buffer, *count), *GetParam().delivered);
    }
    EXPECT_EQ(input.endMark(), GetParam().endMark);
    EXPECT_EQ(channel.readCount(), GetParam().reads);
}

// A chunk of only carriage returns filters down to zero bytes, which would look like the end of
// input, so the call reads on: "\r\r\r" then "x\n" takes two reads. In "\r\x1a" the mark explains
// the empty result, so one read is enough and "x" stays in the script. The 600-byte step gives 512
// bytes, the most that one read may take.
INSTANTIATE_TEST_SUITE_P(
    Chunks, ReadChunk,
    testing::Values(ChunkCase{"DropsEveryCarriageReturn", {{"ab\r\ncd\r"}}, "ab\ncd", false, 1},
                    ChunkCase{"DropsRunsOfCarriageReturnsAnywhere", {{"\r\ra\r\r\rbc\rd\r\r"}}, "abcd", false, 1},
                    ChunkCase{"ReadsOnAfterOnlyCarriageReturns", {{"\r\r\r"}, {"x\n"}}, "x\n", false, 2},
                    ChunkCase{"StopsAtCtrlZ",
                              {{"ab\x1a"
                                "cd\n"}},
                              "ab",
                              true,
                              1},
                    ChunkCase{"CtrlZFirstDeliversNothing", {{"\x1a\n"}}, "", true, 1},
                    ChunkCase{"CarriageReturnThenCtrlZDoesNotReadOn", {{"\r\x1a"}, {"x"}}, "", true, 1},
                    ChunkCase{"TakesAtMost512Bytes", {{std::string(600, 'a')}}, std::string(512, 'a'), false, 1},
                    ChunkCase{"EndOfInput", {}, "", false, 1},
                    ChunkCase{"FailedRead", {kFailedRead}, std::nullopt, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadChunkEndMark, ReturnsNothingWithoutReadingUntilCleared) {
    MemoryInput channel({{"\x1a"}, {"x"}});
    StandardInput input(channel);
    char buffer[console::kChunkSize];
    input.readChunk(buffer);
    // Zero bytes and not nullopt: a set mark counts as an end, not as a failure. The read count
    // below stays at 1, so "x" is still in the script for the call after clearEndMark.
    EXPECT_EQ(input.readChunk(buffer), std::optional<std::size_t>(0));
    EXPECT_EQ(channel.readCount(), 1U);
    input.clearEndMark();
    EXPECT_EQ(input.readChunk(buffer), std::optional<std::size_t>(1));
}

// --- readNumber, one typed line each ---

struct NumberCase {
    const char* name;
    std::string typed;
    std::int32_t value;  // afterwards; 99 is what it held before
    // Both the return value of readNumber and what good() must report afterwards.
    bool result;
    // What the number reader still holds, which shows exactly how many bytes the call consumed.
    std::string left;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadNumberLine : public testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumberLine, StoresAndLeaves) {
    ScriptedConsole s({{GetParam().typed}});
    // Starts at 99 so that a failed read that stored something, even 0, would show.
    std::int32_t value = 99;
    EXPECT_EQ(s.console.readNumber(value), GetParam().result);
    EXPECT_EQ(value, GetParam().value);
    EXPECT_EQ(s.console.numberReader().pending(), GetParam().left);
    EXPECT_EQ(s.console.numberReader().good(), GetParam().result);
}

// Digits stop at the first other byte, which stays pending: "3.5\n" gives 3 and leaves ".5\n", and
// "0x1F\n" gives 0 and leaves "x1F\n". An out-of-range number loses all its digits without being
// stored, so 2147483648 leaves only the line feed. A sign is consumed even when no digit follows,
// so "-x\n" leaves "x\n". The 603 bytes of LeadingZerosOverTwoReads cross the 512-byte limit, so
// the count of digits alone must not decide the range. The last case gives its lengths because a
// NUL would otherwise end the string.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ReadNumberLine,
    testing::Values(
        NumberCase{"BetweenSpaces", "  42 \t\n", 42, true, " \t\n"}, NumberCase{"PlusSign", "+7\n", 7, true, "\n"},
        NumberCase{"MinusZero", "-0\n", 0, true, "\n"}, NumberCase{"LeadingZeros", "007\n", 7, true, "\n"},
        NumberCase{"SpaceAfterTheSign", "- 5\n", -5, true, "\n"}, NumberCase{"Fraction", "3.5\n", 3, true, ".5\n"},
        NumberCase{"HexPrefix", "0x1F\n", 0, true, "x1F\n"},
        NumberCase{"Largest", "2147483647\n", 2147483647, true, "\n"},
        NumberCase{"OneAboveLargest", "2147483648\n", 99, false, "\n"},
        NumberCase{"Smallest", "-2147483648\n", INT32_MIN, true, "\n"},
        NumberCase{"OneBelowSmallest", "-2147483649\n", 99, false, "\n"},
        NumberCase{"ElevenDigits", "99999999999\n", 99, false, "\n"},
        NumberCase{"LeadingZerosOverTwoReads", std::string(600, '0') + "12\n", 12, true, "\n"},
        NumberCase{"Letters", "abc\n", 99, false, "abc\n"},
        NumberCase{"FullWidthDigits", "\x82\x54\n", 99, false, "\x82\x54\n"},  // ５
        NumberCase{"IdeographicSpaceFirst",
                   "\x81\x40"
                   "5\n",
                   99, false,
                   "\x81\x40"
                   "5\n"},  // 　5
        NumberCase{"SignWithoutDigits", "-x\n", 99, false, "x\n"},
        NumberCase{"EveryWhitespaceByteBeforeIt", "\t\n\v\f \t8\n", 8, true, "\n"},
        NumberCase{"ZeroByteIsNoWhitespace", std::string("  \0 5\n", 6), 99, false, std::string("\0 5\n", 4)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadNumber, SignAloneOnALineTakesTheDigitsOfTheNext) {
    // The line feed after the sign is skipped as white space, so the reader refills and applies
    // the minus to the 5.
    ScriptedConsole s({{"-\n"}, {"5\n"}});
    std::int32_t value = 0;
    EXPECT_TRUE(s.console.readNumber(value));
    EXPECT_EQ(value, -5);
}

TEST(ReadNumber, PassesOverEmptyAndBlankLines) {
    ScriptedConsole s({{"\n"}, {" \t \n"}, {"\r\n"}, {" 9\n"}});
    std::int32_t value = 0;
    EXPECT_TRUE(s.console.readNumber(value));
    EXPECT_EQ(value, 9);
    // Each blank line uses up one read, and the fourth brings the 9.
    EXPECT_EQ(s.input.readCount(), 4U);
}

TEST(ReadNumber, DigitsGoOnPastCtrlZToTheNextLine) {
    // After "12" no byte has ended the number, so the reader refills. The refill clears the mark,
    // and "34" carries on the same number.
    ScriptedConsole s({{"12\x1a\n"}, {"34\n"}});
    std::int32_t value = 0;
    EXPECT_TRUE(s.console.readNumber(value));
    EXPECT_EQ(value, 1234);
    EXPECT_FALSE(s.console.input().endMark());
}

TEST(ReadNumber, ANumberAtTheVeryEndIsStoredAndEndsTheReader) {
    ScriptedConsole s({{"5"}});
    std::int32_t value = 0;
    EXPECT_TRUE(s.console.readNumber(value));
    EXPECT_EQ(value, 5);
    // The reader has to read past the 5 to learn that no digit follows, and there it meets the end
    // of input. The number still counts.
    EXPECT_TRUE(s.console.numberReader().ended());
}

struct StopCase {
    const char* name;
    std::vector<ReadStep> steps;  // what ends or fails the first read; "7\n" follows
    // True only where digits came before the end, so that the first call stores a number and it is
    // the second that fails.
    bool firstResult;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadNumberAfterStop : public testing::TestWithParam<StopCase> {};

// Once a number read failed or met the end of input, every later one fails at
// once: it neither reads nor touches its variable.
TEST_P(ReadNumberAfterStop, FailsAtOnceWithoutReading) {
    std::vector<ReadStep> steps = GetParam().steps;
    // A later call that did read would find this number and succeed, which would expose it.
    steps.push_back({"7\n"});
    ScriptedConsole s(steps);
    std::int32_t value = 99;
    EXPECT_EQ(s.console.readNumber(value), GetParam().firstResult);
    // Taken after the first call, since one case stores 5 there while the others leave 99.
    const std::int32_t held = value;
    const std::size_t reads = s.input.readCount();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(s.console.readNumber(value));
    }
    EXPECT_EQ(value, held);
    EXPECT_EQ(s.input.readCount(), reads);
    EXPECT_TRUE(s.console.numberReader().failed());
}

// 4294967296 is 2 to the power of 32 and would wrap to 0 in 32 bits, so it also tells a range
// check from a plain overflow.
INSTANTIATE_TEST_SUITE_P(Stops, ReadNumberAfterStop,
                         testing::Values(StopCase{"NotANumber", {{"abc\n"}}, false},
                                         StopCase{"OutOfRange", {{"4294967296\n"}}, false},
                                         StopCase{"EndBeforeADigit", {{"  \n"}, {""}}, false},
                                         StopCase{"CtrlZAtThePrompt", {{"\x1a\n"}}, false},
                                         StopCase{"FailedRead", {kFailedRead}, false},
                                         StopCase{"EndRightAfterTheDigits", {{"5"}, {""}}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- readLine and readChar ---

TEST(ReadLine, EmptyLineIsALine) {
    ScriptedConsole s({{"\n"}});
    // An empty line replaces the old text, while a read that meets the end before any byte leaves
    // the variable alone.
    std::string line = "old";
    EXPECT_TRUE(s.console.readLine(line));
    EXPECT_EQ(line, "");
}

TEST(ReadLine, LongLineComesOverSeveralRefillsAndIsStoredWhole) {
    const std::string long600 = std::string(300, 'a') + std::string(300, 'b');
    ScriptedConsole s({{long600 + "\n"}, {"next\n"}});
    std::string line;
    EXPECT_TRUE(s.console.readLine(line));
    EXPECT_EQ(line, long600);
    // The line is 601 bytes with its line feed: 512 come in the first read and 89 in the second.
    // "next" needs a third.
    EXPECT_EQ(s.input.readCount(), 2U);
    EXPECT_TRUE(s.console.readLine(line));
    EXPECT_EQ(line, "next");
}

TEST(ReadLine, KeepsOnlyWhatTheCallerBoundsButConsumesTheWholeLine) {
    ScriptedConsole s({{std::string(100000, 'z') + "\nnext\n"}});
    std::string line;
    // The bound limits what is stored, not what is consumed. The other 99981 letters are dropped,
    // or the second call would return more of them.
    EXPECT_TRUE(s.console.readLine(line, 19));
    EXPECT_EQ(line, std::string(19, 'z'));
    EXPECT_TRUE(s.console.readLine(line, 19));
    EXPECT_EQ(line, "next");
}

TEST(ReadLine, CrLfAndLfFilesGiveTheSameLines) {
    auto linesOf = [](const std::string& file) {
        ScriptedConsole s({{file}});
        std::vector<std::string> lines;
        for (std::string line; s.console.readLine(line);) {
            lines.push_back(line);
        }
        return lines;
    };
    const std::vector<std::string> expected = {"a", "bb", "", "cd"};
    // Carriage returns vanish wherever they stand, so "c\rd" gives "cd" just as the LF file does.
    EXPECT_EQ(linesOf("a\r\nbb\r\n\r\nc\rd\r\n"), expected);
    EXPECT_EQ(linesOf("a\nbb\n\ncd\n"), expected);
}

TEST(ReadLine, LastLineWithoutALineFeedIsALine) {
    ScriptedConsole s({{"abc"}});
    std::string line;
    EXPECT_TRUE(s.console.readLine(line));
    EXPECT_EQ(line, "abc");
    // The text was delivered by the first call, so the second finds only the end and leaves the
    // variable as it was.
    EXPECT_FALSE(s.console.readLine(line));
    EXPECT_EQ(line, "abc");
}

TEST(ReadLine, StoresEveryByteButTheLineFeed) {
    // The length is given because the third byte is a NUL, where a string built from the literal
    // alone would stop.
    const std::string sjis = std::string("\x82\x4F\x00\x83\x79 \xFC\xFC", 8);  // ０, NUL, ペ, a space, 0xFC 0xFC
    ScriptedConsole s({{sjis + "\n"}});
    std::string line;
    EXPECT_TRUE(s.console.readLine(line));
    EXPECT_EQ(line, sjis);
}

TEST(ReadLine, CtrlZAtTheStartEndsEveryLineReadUntilANumberRefill) {
    // The first read sets the end mark, and line and character reads then fail without reading.
    // Only the refill made by readNumber clears it, and that refill takes "7\n", so the next line
    // read gets "guess".
    ScriptedConsole s({{"\x1a\n"}, {"7\n"}, {"guess\n"}});
    std::string line = "kept";
    char ch = 'k';
    EXPECT_FALSE(s.console.readLine(line));
    EXPECT_FALSE(s.console.readLine(line));
    EXPECT_FALSE(s.console.readChar(ch));
    EXPECT_EQ(line, "kept");
    EXPECT_EQ(ch, 'k');
    EXPECT_EQ(s.input.readCount(), 1U);

    std::int32_t value = 0;
    EXPECT_TRUE(s.console.readNumber(value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(s.console.readLine(line));
    EXPECT_EQ(line, "guess");
}

TEST(ReadLine, CtrlZAfterTextDeliversTheText) {
    ScriptedConsole s({{"abc\x1a\n"}, {"never\n"}});
    std::string line;
    EXPECT_TRUE(s.console.readLine(line));
    EXPECT_EQ(line, "abc");
    // The mark met after "abc" is still set, so this call fails without taking "never" from the
    // script.
    EXPECT_FALSE(s.console.readLine(line));
    EXPECT_EQ(line, "abc");
    EXPECT_EQ(s.input.readCount(), 1U);
}

TEST(ReadLine, EndOfInputLeavesNoTrace) {
    ScriptedConsole s({{""}, {"later\n"}});
    std::string line;
    EXPECT_FALSE(s.console.readLine(line));
    // An end of input does not stick to the line reader: the next call reads again. The number
    // reader, in contrast, stays ended.
    EXPECT_TRUE(s.console.readLine(line));
    EXPECT_EQ(line, "later");
}

TEST(ReadLine, AFailedReadEndsLineReadsForGood) {
    ScriptedConsole s({{"ab"}, kFailedRead, {"cd\n"}});
    std::string line;
    char ch = 'k';
    EXPECT_FALSE(s.console.readLine(line));
    // The bytes that came before the failure are stored although the call returns false.
    EXPECT_EQ(line, "ab");
    EXPECT_TRUE(s.console.lineReader().errored());
    EXPECT_FALSE(s.console.readLine(line));
    EXPECT_FALSE(s.console.readChar(ch));
    EXPECT_EQ(line, "ab");
    EXPECT_EQ(ch, 'k');
    // One read for "ab" and one that failed. The later calls stop at the error state and never ask
    // for "cd".
    EXPECT_EQ(s.input.readCount(), 2U);
}

TEST(Readers, NeverSeeEachOthersBytes) {
    ScriptedConsole s({{"5 apple\n"}, {"guess\n9\n"}});
    std::int32_t value = 0;
    std::string line;
    EXPECT_TRUE(s.console.readNumber(value));
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(s.console.readLine(line));
    EXPECT_EQ(line, "guess");
    // The line reader's refill took both lines, so the 9 is out of the number reader's reach. That
    // reader goes on in its own bytes, skips the space and fails at "apple".
    EXPECT_EQ(s.console.lineReader().pending(), "9\n");
    EXPECT_FALSE(s.console.readNumber(value));
    EXPECT_EQ(s.console.numberReader().pending(), "apple\n");
    EXPECT_EQ(value, 5);
}

TEST(ReadChar, TakesOneByteWhateverItIs) {
    ScriptedConsole s({{"\n"}, {"xy\n"}});
    char ch = 0;
    EXPECT_TRUE(s.console.readChar(ch));
    EXPECT_EQ(ch, '\n');
    EXPECT_TRUE(s.console.readChar(ch));
    EXPECT_EQ(ch, 'x');
    std::string line;
    EXPECT_TRUE(s.console.readLine(line));
    // readChar and readLine draw on the same pending bytes, so the line begins after the x already
    // taken.
    EXPECT_EQ(line, "y");
}

TEST(ReadChar, EndOfInputLeavesTheCharacter) {
    // A script without steps is at the end of input from the first read.
    ScriptedConsole s({});
    char ch = 'k';
    EXPECT_FALSE(s.console.readChar(ch));
    EXPECT_EQ(ch, 'k');
}

}  // namespace
