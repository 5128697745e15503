// The POSIX channels over real descriptors: a pseudo-terminal, pipes, files,
// a directory, /dev/full and a pipe whose reader has gone.
#include "console/posix_channel.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/standard_streams.h"
#include "support/child_process.h"
#include "support/openpty.h"

namespace {

using console::FdInput;
using console::FdOutput;

// Owns both ends of a pipe: fds[0] is read from, fds[1] written to. Each close sets its entry to
// -1, so a test can close an end early and the destructor then skips it.
struct Pipe {
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (fds[0] >= 0) {
            close(fds[0]);
        }
        fds[0] = -1;
    }
    void closeWrite() {
        if (fds[1] >= 0) {
            close(fds[1]);
        }
        fds[1] = -1;
    }
    // Set before the constructor's body runs, so if pipe() fails the destructor finds nothing to
    // close.
    int fds[2] = {-1, -1};
};

// Gives a failed read its own text, because an empty string already means the end of input.
std::string readOnce(FdInput& input) {
    char buffer[console::kChunkSize];
    const auto count = input.read(buffer, sizeof buffer);
    return count ? std::string(buffer, *count) : "<failed>";
}

TEST(TerminalInput, IsAConsoleAndOneReadReturnsOneTypedLine) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios modes{};
    // Fetches the current settings first, so that only the two flag words below are replaced.
    tcgetattr(slave, &modes);
    // ICANON alone makes the terminal hand over whole lines, and leaving out ECHO keeps it from
    // echoing the typed text to the master. The modes are set before the write because they decide
    // how arriving bytes are handled.
    modes.c_lflag = ICANON;
    modes.c_iflag = 0;
    tcsetattr(slave, TCSANOW, &modes);
    ASSERT_EQ(write(master, "one\ntwo\n", 8), 8);

    FdInput input(slave);
    FdOutput output(slave);
    EXPECT_TRUE(input.isConsole());
    EXPECT_TRUE(output.isConsole());
    // Both lines are already waiting and would fit in the buffer, so it is the terminal that ends
    // the read at the line feed.
    EXPECT_EQ(readOnce(input), "one\n");
    EXPECT_EQ(readOnce(input), "two\n");
    close(master);
    close(slave);
}

TEST(PipeInput, IsNoConsoleAndOneReadTakesWhatIsThere) {
    Pipe pipe;
    ASSERT_EQ(write(pipe.fds[1], "one\ntwo\n", 8), 8);
    // With a write end still open, the second read would wait for more bytes instead of reporting
    // the end.
    pipe.closeWrite();
    FdInput input(pipe.fds[0]);
    EXPECT_FALSE(input.isConsole());
    EXPECT_EQ(readOnce(input), "one\ntwo\n");
    EXPECT_EQ(readOnce(input), "");
}

TEST(FileInput, CrLfAndLfFilesGiveTheSameLines) {
    auto linesOf = [](const std::string& contents) {
        const test_support::TemporaryFile file(contents);
        // Opened for both directions because the same descriptor serves as the console's input and
        // output.
        const int fd = open(file.path().c_str(), O_RDWR);
        FdInput input(fd);
        FdOutput output(fd);
        console::Console console(input, output);
        std::vector<std::string> lines;
        for (std::string line; console.readLine(line);) {
            lines.push_back(line);
        }
        close(fd);
        return lines;
    };
    // Longer than the 512 bytes of a chunk, so this line needs a refill before it is complete.
    const std::string body = std::string(700, 'w');
    EXPECT_EQ(linesOf("a\r\n" + body + "\r\nc\r\n"), linesOf("a\n" + body + "\nc\n"));
    EXPECT_EQ(linesOf("a\n" + body + "\nc\n"), (std::vector<std::string>{"a", body, "c"}));
}

TEST(BrokenInput, DirectoryAndClosedDescriptorAreFailedReads) {
    // Opening a directory for reading succeeds, and it is the read itself that the system refuses.
    const int directory = open("/", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(directory, 0);
    FdInput fromDirectory(directory);
    EXPECT_EQ(readOnce(fromDirectory), "<failed>");
    close(directory);

    // The number was closed just above and names no open descriptor any more, so a read through it
    // fails.
    FdInput fromClosed(directory);
    FdOutput toClosed(directory);
    console::Console console(fromClosed, toClosed);
    std::string line = "kept";
    EXPECT_FALSE(console.readLine(line));
    EXPECT_TRUE(console.lineReader().errored());
    EXPECT_EQ(line, "kept");
}

TEST(BrokenOutput, PipeWithoutAReaderIsAFailedWriteNotTheEndOfTheProcess) {
    // By default a write to a pipe without a reader kills the process through SIGPIPE. With the
    // signal ignored, the write returns an error that FdOutput can report.
    console::openStandardStreams();  // ignores SIGPIPE, as the game does at start
    Pipe pipe;
    pipe.closeRead();
    FdOutput output(pipe.fds[1]);
    EXPECT_FALSE(output.write("lost\n"));

    console::ConsoleOutput dialogue(output);
    dialogue.printLine("not equal!");
    EXPECT_TRUE(dialogue.failed());
    // The reveal line does not look at the failure state, so this is a second write that fails on
    // its own.
    EXPECT_FALSE(dialogue.printRevealLine("g"));
}

TEST(BrokenOutput, FullDeviceIsAFailedWrite) {
    // The device opens normally, and each write to it fails as if the disk were full.
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    FdOutput output(full);
    console::ConsoleOutput dialogue(output);
    dialogue.printText("\x93\x5F\x90\x94=");
    EXPECT_TRUE(dialogue.failed());
    close(full);
}

// A write larger than a pipe takes at once comes out whole, in order.
TEST(PipeOutput, ShortWritesGoOnWithTheRest) {
    Pipe pipe;
    // More than a Linux pipe holds by default, so the write can finish only while another process
    // is emptying the pipe.
    const std::string text(200000, 'q');
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        // The child holds a copy of the write end, and its own read loop would never see the end
        // while that copy is open.
        pipe.closeWrite();
        char buffer[4096];
        std::size_t total = 0;
        for (ssize_t n; (n = read(pipe.fds[0], buffer, sizeof buffer)) > 0;) {
            total += static_cast<std::size_t>(n);
        }
        // The 2 is for CR LF, so the child expects 200002 bytes. _exit leaves at once, without
        // running the rest of the test program a second time in the child.
        _exit(total == text.size() + 2 ? 0 : 1);
    }
    pipe.closeRead();
    FdOutput output(pipe.fds[1]);
    console::ConsoleOutput dialogue(output);
    dialogue.printLine(text);
    EXPECT_FALSE(dialogue.failed());
    // Has to come before waitpid: the child reads until the last write end is closed, and
    // otherwise both processes would wait for each other.
    pipe.closeWrite();
    int status = 0;
    waitpid(reader, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
