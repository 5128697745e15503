// The Win32 channels over anonymous pipes.
#include "console/windows_channel.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "console/console.h"

namespace {

using console::HandleInput;
using console::HandleOutput;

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
    const std::string bytes = "a\r\n\x1a\x83\x79\n";
    EXPECT_TRUE(output.write(bytes));
    pipe.closeWrite();

    char buffer[512];
    EXPECT_EQ(input.read(buffer, sizeof buffer), std::optional<std::size_t>(bytes.size()));
    EXPECT_EQ(std::string(buffer, bytes.size()), bytes);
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
    EXPECT_EQ(input.read(buffer, sizeof buffer), std::nullopt);
}

}  // namespace
