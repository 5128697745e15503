// Runs the built game as a separate process, as its player would: on a
// pseudo-terminal, over pipes, or from a file, and collects what it writes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// The command that starts the program under test: the program, or a launcher
// such as Wine and then the program. Set once by the test's main.
struct ProgramUnderTest {
    std::vector<std::string> command;
    std::chrono::milliseconds timeout{10000};
};
ProgramUnderTest& programUnderTest();

// Reads --program=PATH, --timeout=SECONDS and --launcher=WORD, which may
// come more than once: the launcher's words, in order, before the program.
void parseProgramArguments(int argc, char** argv);

class ChildProcess {
public:
    // The program's locale: LC_ALL in its environment, or what the tests were
    // given when empty.
    using Locale = std::string;

    // Standard input and output are pipes.
    static ChildProcess overPipes(const Locale& locale = {});
    struct TerminalOptions {
        enum class Modes {
            // Line mode with echo, output processing and signal keys off, so
            // that the bytes read are the bytes written and 0x1A arrives as a
            // byte.
            exactBytes,
            // The modes a new terminal has, for a program that sets its own.
            asNew,
            // No line discipline at all, as a console host sets it (Wine's
            // does so only once it first reads, after the game has written).
            raw,
        };
        Modes modes = Modes::exactBytes;
        // The program starts with SIGHUP ignored, as under nohup.
        bool ignoreHangUp = false;
        // The C locale by default: the terminal shows the game's own bytes,
        // whatever the locale the tests run in.
        Locale locale = "C";
    };
    // Standard input and output are a pseudo-terminal's slave side.
    static ChildProcess onTerminal(const TerminalOptions& options);
    static ChildProcess onTerminal() { return onTerminal(TerminalOptions{}); }
    // Standard input is the given descriptor (closed or not a file is fine:
    // -1 starts the program with standard input closed); output is a pipe.
    static ChildProcess withInput(int inputFd, const Locale& locale = {});
    // Standard input and output are the given descriptors; the output is not
    // collected.
    static ChildProcess withDescriptors(int inputFd, int outputFd);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ~ChildProcess();

    void send(std::string_view bytes) const;
    void closeInput();
    // Closes the pseudo-terminal's master side: the terminal hangs up.
    void hangUp();

    // Reads until the output holds `size` bytes, the output ends, or the time
    // runs out; true when it holds at least `size` bytes.
    bool readUntil(std::size_t size);
    // Reads until `text` appears in the output at or after `from`, the output
    // ends, or the time runs out; returns where it begins, or npos.
    std::size_t readUntilShown(std::string_view text, std::size_t from = 0);
    // Reads until the output ends, then waits for the exit. Returns the exit
    // status, 128 plus the signal's number when a signal ended the program,
    // or kTimedOut when it had to be killed.
    int finish();
    static constexpr int kTimedOut = -1;

    const std::string& output() const { return output_; }
    pid_t pid() const { return pid_; }
    int terminalFd() const { return terminal_; }

private:
    ChildProcess() = default;
    void start(int inputFd, int outputFd, int closeInChild, const Locale& locale);
    // One read of the output, waiting at most until `deadline`; false at end or time-out.
    bool readSome(std::chrono::steady_clock::time_point deadline);

    pid_t pid_ = -1;
    int input_ = -1;     // our end of the program's standard input
    int outputFd_ = -1;  // our end of the program's standard output
    int terminal_ = -1;  // the pseudo-terminal's master side, when there is one
    bool outputEnded_ = false;
    bool ignoreHangUp_ = false;
    std::string output_;
};

// The bytes of a file written for the test; removed when the object goes.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string_view contents);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace test_support
