// The translation between a UTF-8 terminal and the game's code page 932,
// over in-memory channels: characters cut at either end, what code page 932
// has no form for, and the bytes that must pass as they are.
#include "console/utf8_terminal.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "console/console.h"
#include "console/memory_channel.h"
#include "support/cp932.h"

namespace {

using console::ReadStep;
using test_support::cp932;

// What each read gives: its bytes, or "<failed>".
std::vector<std::string> readAll(const std::vector<ReadStep>& steps, std::size_t capacity, std::size_t reads) {
    std::unique_ptr<console::InputChannel> input =
        console::fromUtf8Terminal(std::make_unique<console::MemoryInput>(steps, true));
    EXPECT_TRUE(input->isConsole());
    std::vector<std::string> given;
    // The capacity counts translated bytes, so a character of two bytes may have to be spread over
    // two reads.
    std::string buffer(capacity, '\0');
    // Makes as many reads as the case lists results, so a trailing "" checks that the end of input
    // is reported there, once or repeatedly.
    for (std::size_t i = 0; i < reads; ++i) {
        const std::optional<std::size_t> count = input->read(buffer.data(), capacity);
        given.push_back(count ? buffer.substr(0, *count) : "<failed>");
        EXPECT_LE(count.value_or(0), capacity);
    }
    return given;
}

struct InputCase {
    const char* name;
    std::vector<ReadStep> steps;
    std::size_t capacity;
    // One entry for each read, in order; its size sets how many reads are made.
    std::vector<std::string> given;
};

void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name;
}

class TypedOnAUtf8Terminal : public testing::TestWithParam<InputCase> {};

TEST_P(TypedOnAUtf8Terminal, ReachesTheReadersAsCodePage932) {
    const InputCase& c = GetParam();
    EXPECT_EQ(readAll(c.steps, c.capacity, c.given.size()), c.given);
}

const std::string kA = "\xE3\x81\x82";  // あ in UTF-8; 0x82 0xA0 in code page 932

INSTANTIATE_TEST_SUITE_P(
    Reads, TypedOnAUtf8Terminal,
    testing::Values(
        InputCase{"JapaneseAndFullWidthCharacters", {{"ヒント　０です\n"}}, 512, {cp932("ヒント　０です\n"), ""}},
        InputCase{"ControlBytesPassAsTheyAre", {{"a\r\x1a\n\t\x04"}}, 512, {"a\r\x1a\n\t\x04"}},
        InputCase{"CharacterCutBetweenTwoReads", {{"a\xE3\x81"}, {"\x82\n"}}, 512, {"a", "\x82\xA0\n", ""}},
        // 510 letters and あ: the first 512 bytes end inside it.
        InputCase{"CharacterCutByTheChunkLimit",
                  {{std::string(510, 'x') + kA + "\n"}},
                  512,
                  {std::string(510, 'x'), "\x82\xA0\n", ""}},
        // 200 of あ are 600 bytes of UTF-8 and 400 of code page 932, over two reads.
        InputCase{"LongLineNeverOutgrowsARead",
                  {{[] {
                      std::string line;
                      for (int i = 0; i < 200; ++i) {
                          line += kA;
                      }
                      return line + "\n";
                  }()}},
                  512,
                  {[] {
                       std::string first;
                       // 512 bytes hold 170 characters of three bytes and two bytes of the next,
                       // so the first read gives 170 translated characters.
                       for (int i = 0; i < 170; ++i) {
                           first += "\x82\xA0";
                       }
                       return first;
                   }(),
                   [] {
                       std::string rest;
                       // The remaining 30 of the 200, the first of them completed from the two
                       // bytes held back.
                       for (int i = 0; i < 30; ++i) {
                           rest += "\x82\xA0";
                       }
                       return rest + "\n";
                   }()}},
        InputCase{"CharactersWithoutACodePage932FormAreOneQuestionMarkEach",
                  {{"caf\xC3\xA9 \xF0\x9F\x98\x80!\n"}},
                  512,
                  {"caf? ?!\n"}},
        InputCase{"BytesThatAreNotUtf8AreOneQuestionMarkEach", {{"a\xFF\x80\xE3\x41\n"}}, 512, {"a???A\n"}},
        InputCase{"InputEndingInsideACharacterEndsAfterIt", {{"a\xE3\x81"}}, 512, {"a", "??", "", ""}},
        InputCase{"FailedReadStaysAFailure", {{"a"}, {"", true}, {"b"}}, 512, {"a", "<failed>", "b"}},
        InputCase{"ReadsSmallerThanACharacter", {{kA + "z"}}, 1, {"\x82", "\xA0", "z", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TypedOnAUtf8Terminal, IdeographicSpaceBeforeANumberFailsTheNumberRead) {
    console::MemoryOutput screen(true);
    std::unique_ptr<console::InputChannel> input =
        console::fromUtf8Terminal(std::make_unique<console::MemoryInput>(std::vector<ReadStep>{{"　5\n"}}, true));
    console::Console game(*input, screen);
    std::int32_t value = 7;
    EXPECT_FALSE(game.readNumber(value));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(game.numberReader().pending(),
              "\x81\x40"
              "5\n");
}

struct OutputCase {
    const char* name;
    // Written one after the other to the same channel, so a character can be split between two of
    // them.
    std::vector<std::string> writes;
    std::string shown;
};

void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}

class WrittenToAUtf8Terminal : public testing::TestWithParam<OutputCase> {};

TEST_P(WrittenToAUtf8Terminal, ShowsUtf8) {
    auto screen = std::make_unique<console::MemoryOutput>(true);
    // Taken before the move, because the wrapper owns the channel afterwards. Moving the pointer
    // leaves the object where it is, so the reference can still be read while the wrapper lives.
    const console::MemoryOutput& shown = *screen;
    std::unique_ptr<console::OutputChannel> output = console::toUtf8Terminal(std::move(screen));
    EXPECT_TRUE(output->isConsole());
    for (const std::string& bytes : GetParam().writes) {
        EXPECT_TRUE(output->write(bytes));
    }
    EXPECT_EQ(shown.bytes(), GetParam().shown);
}

// The pair 0x81 0x60 must become U+FF5E, the three bytes EF BD 9E, and not the similar wave dash
// U+301C. In the split write, 0x83 waits until 0x79 arrives and the two then give one character.
// 0x80, 0xA0 and 0xFD cannot begin a character here, so each becomes its own question mark.
INSTANTIATE_TEST_SUITE_P(
    Writes, WrittenToAUtf8Terminal,
    testing::Values(
        OutputCase{"Texts", {cp932("ペルコクイズ！！\r\n"), "not equal!\r\n"}, "ペルコクイズ！！\r\nnot equal!\r\n"},
        OutputCase{"TildeOfTheRangeIsTheFullWidthTilde",
                   {"(1\x81\x60"
                    "2)"},
                   "(1\xEF\xBD\x9E"
                   "2)"},
        OutputCase{"WriteEndingInsideACharacterKeepsItsLeadByte", {"a\x83", "\x79\r\n"}, "aペ\r\n"},
        OutputCase{"BytesThatStartNoCharacterAreQuestionMarks", {"\x80\xA0\xFD"}, "???"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WrittenToAUtf8Terminal, FailedWriteIsReported) {
    auto screen = std::make_unique<console::MemoryOutput>(true);
    // Has to be arranged before the move, after which the pointer here is empty.
    screen->refuseWrite(0);
    std::unique_ptr<console::OutputChannel> output = console::toUtf8Terminal(std::move(screen));
    // The wrapper passes the refusal below it on to its caller.
    EXPECT_FALSE(output->write("x"));
}

}  // namespace
