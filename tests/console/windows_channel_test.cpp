// The Win32 channels over anonymous pipes, and over a stand-in for a
// console's ReadFile.
#include "console/windows_channel.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/memory_channel.h"

namespace {

using console::HandleInput;
using console::HandleOutput;

// Owns both handles of an anonymous pipe. A null handle means closed, so a test can close one end
// early and the destructor then leaves it alone.
struct Pipe {
    Pipe() { EXPECT_NE(CreatePipe(&read, &write, nullptr, 0), 0); }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (read != nullptr) {
            CloseHandle(read);
        }
        read = nullptr;
    }
    void closeWrite() {
        if (write != nullptr) {
            CloseHandle(write);
        }
        write = nullptr;
    }
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

TEST(WindowsPipe, CarriesBytesUnchangedAndEndsWhenTheWriterGoes) {
    Pipe pipe;
    HandleOutput output(pipe.write);
    HandleInput input(pipe.read);
    EXPECT_FALSE(output.isConsole());
    EXPECT_FALSE(input.isConsole());
    // Holds CR LF, 0x1A and a two-byte character, all of which must pass: dropping carriage
    // returns and stopping at 0x1A is left to StandardInput.
    const std::string bytes = "a\r\n\x1a\x83\x79\n";
    EXPECT_TRUE(output.write(bytes));
    // Without this the second read would wait for more bytes.
    pipe.closeWrite();

    char buffer[512];
    EXPECT_EQ(input.read(buffer, sizeof buffer), std::optional<std::size_t>(bytes.size()));
    EXPECT_EQ(std::string(buffer, bytes.size()), bytes);
    // Once the writer has gone, ReadFile reports a broken pipe as an error. The channel must turn
    // that into zero bytes, the end of input.
    EXPECT_EQ(input.read(buffer, sizeof buffer), std::optional<std::size_t>(0));
}

TEST(WindowsPipe, WriteWithoutAReaderFailsAndTheGameGoesOn) {
    Pipe pipe;
    pipe.closeRead();
    HandleOutput output(pipe.write);
    console::ConsoleOutput dialogue(output);
    dialogue.printLine("not equal!");
    EXPECT_TRUE(dialogue.failed());
    EXPECT_FALSE(dialogue.printRevealLine("g"));
}

TEST(WindowsPipe, InvalidHandleIsAFailedRead) {
    HandleInput input(INVALID_HANDLE_VALUE);
    char buffer[16];
    // No value at all, unlike the zero that marks the end of input.
    EXPECT_EQ(input.read(buffer, sizeof buffer), std::nullopt);
}

// A console's ReadFile after Ctrl+Z and Enter at the start of a line: it
// succeeds and reads nothing. The stand-in counts its calls.
int readsAtStandIn = 0;
int readNothing(void* /*handle*/, char* /*buffer*/, unsigned long /*asked*/, unsigned long* count) {
    ++readsAtStandIn;
    *count = 0;
    // Nonzero is success to a caller of ReadFile, so the empty result cannot pass for an error.
    return 1;
}

TEST(WindowsConsole, ReadOfNothingIsTheCtrlZMark) {
    readsAtStandIn = 0;
    HandleInput input(nullptr, true, readNothing);
    console::MemoryOutput screen(true);
    console::Console game(input, screen);
    std::int32_t value = 4;
    EXPECT_FALSE(game.readNumber(value));
    EXPECT_EQ(value, 4);
    EXPECT_TRUE(game.input().endMark());
    // The closing pause ends at once: the mark stays, and no read waits.
    char ch = '#';
    EXPECT_FALSE(game.readChar(ch));
    EXPECT_EQ(ch, '#');
    // The one read was made by readNumber; readChar stopped at the mark.
    EXPECT_EQ(readsAtStandIn, 1);
}

TEST(WindowsConsole, ReadOfNothingFromAPipeIsTheEndOfInput) {
    readsAtStandIn = 0;
    HandleInput input(nullptr, false, readNothing);
    console::MemoryOutput screen;
    console::Console game(input, screen);
    std::int32_t value = 4;
    EXPECT_FALSE(game.readNumber(value));
    EXPECT_FALSE(game.input().endMark());
    char ch = '#';
    EXPECT_FALSE(game.readChar(ch));
    // Without a mark nothing stops readChar from asking again, so it makes the second read and
    // meets the end itself.
    EXPECT_EQ(readsAtStandIn, 2);
}

}  // namespace
