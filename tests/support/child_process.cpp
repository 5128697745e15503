/*
 * Starts the configured command with fork and execve, feeds its standard input and gathers its
 * output into one growing string. The static functions set up the descriptors and hand the
 * program's ends to start, then close the ones they opened, so that the end of output can be seen.
 * Every reading method goes through readSome under a deadline fixed when the method is entered.
 * finish reaps the process and sets pid_ to -1; the destructor kills and reaps one that was not
 * finished.
 */
#include "support/child_process.h"

#include "support/openpty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

// glibc's <unistd.h> declares it, macOS's does not.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;

// Resetting to -1 lets closeInput, hangUp and the destructor follow each other in any order
// without closing a number that has since been reused.
void closeFd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Both ends close on exec, so the program keeps only the copies dup2 makes. If it inherited our
// writing end of its own input, closing ours would never give it an end of file.
void makePipe(int fds[2]) {
    if (pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
}

}  // namespace

ProgramUnderTest& programUnderTest() {
    static ProgramUnderTest program;
    return program;
}

// Launcher words are appended as they come, while the program is held back until the loop ends, so
// "--program=game --launcher=wine" still gives wine, then game. Call it once, since each call
// appends to the shared command.
void parseProgramArguments(int argc, char** argv) {
    std::string program;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--program=")) {
            program = argument.substr(10);
        } else if (argument.starts_with("--launcher=")) {
            programUnderTest().command.emplace_back(argument.substr(11));
        } else if (argument.starts_with("--timeout=")) {
            programUnderTest().timeout = std::chrono::seconds(std::stoi(std::string(argument.substr(10))));
        }
    }
    programUnderTest().command.push_back(program);
}

ChildProcess ChildProcess::overPipes(const Locale& locale) {
    int in[2];
    int out[2];
    makePipe(in);
    makePipe(out);
    ChildProcess child;
    child.input_ = in[1];
    child.outputFd_ = out[0];
    child.start(in[0], out[1], -1, locale);
    close(in[0]);
    // While this process held a writing end, the read in readSome would never report the end of
    // output.
    close(out[1]);
    return child;
}

ChildProcess ChildProcess::onTerminal(const TerminalOptions& options) {
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    termios modes{};
    tcgetattr(slave, &modes);
    // With output processing off, the game's CR LF is not turned into CR CR LF; ICANON still hands
    // input over line by line.
    if (options.modes == TerminalOptions::Modes::exactBytes) {
        modes.c_iflag = 0;
        modes.c_oflag = 0;
        modes.c_lflag = ICANON;
    } else if (options.modes == TerminalOptions::Modes::raw) {
        cfmakeraw(&modes);
    }
    // The modes are set before the fork, so they already hold for the program's first write.
    tcsetattr(slave, TCSANOW, &modes);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    ChildProcess child;
    child.terminal_ = master;
    child.ignoreHangUp_ = options.ignoreHangUp;
    // Separate copies of the master let closeInput close one without hanging up the terminal; that
    // takes closing all three, as hangUp does.
    child.input_ = fcntl(master, F_DUPFD_CLOEXEC, 0);
    child.outputFd_ = fcntl(master, F_DUPFD_CLOEXEC, 0);
    child.start(slave, slave, master, options.locale);
    close(slave);
    return child;
}

// The caller keeps ownership of inputFd, and input_ stays -1, so there is nothing to send to.
ChildProcess ChildProcess::withInput(int inputFd, const Locale& locale) {
    int out[2];
    makePipe(out);
    ChildProcess child;
    child.outputFd_ = out[0];
    child.start(inputFd, out[1], -1, locale);
    close(out[1]);
    return child;
}

ChildProcess ChildProcess::withDescriptors(int inputFd, int outputFd) {
    ChildProcess child;
    // Marked as ended from the start, so finish skips reading and goes straight to waiting for the
    // exit.
    child.outputEnded_ = true;
    child.start(inputFd, outputFd, -1, {});
    return child;
}

// The argument and environment lists are built before the fork because allocating memory in the
// child is not async-signal-safe. terminal_ and ignoreHangUp_ must also be set before the call,
// since the child reads its own copy of them.
void ChildProcess::start(int inputFd, int outputFd, int closeInChild, const Locale& locale) {
    std::vector<char*> argv;
    for (std::string& word : programUnderTest().command) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // LC_ALL outranks every other locale variable.
    std::string localeSetting = "LC_ALL=" + locale;
    std::vector<char*> environment;
    if (!locale.empty()) {
        environment.push_back(localeSetting.data());
    }
    for (char** variable = environ; *variable != nullptr; ++variable) {
        // An inherited LC_ALL is dropped when a locale is given, so the program finds just one.
        if (locale.empty() || !std::string_view(*variable).starts_with("LC_ALL=")) {
            environment.push_back(*variable);
        }
    }
    environment.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ != 0) {
        return;
    }
    // The child: only async-signal-safe calls from here on.
    if (terminal_ >= 0) {
        // Only a session leader without a controlling terminal can take one, hence setsid first;
        // the terminal's hang-up then reaches the program as SIGHUP.
        setsid();
        ioctl(inputFd, TIOCSCTTY, 0);
    }
    if (closeInChild >= 0) {
        close(closeInChild);
    }
    // Ignored signals stay ignored across execve, so both are set explicitly instead of depending
    // on how the tests were started.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGHUP, ignoreHangUp_ ? SIG_IGN : SIG_DFL);
    if (inputFd < 0) {
        close(STDIN_FILENO);
    } else if (inputFd != STDIN_FILENO) {
        dup2(inputFd, STDIN_FILENO);
    }
    dup2(outputFd, STDOUT_FILENO);
    if (inputFd > STDERR_FILENO) {
        close(inputFd);
    }
    // On a terminal both descriptors are the same slave, which the step above has already closed.
    if (outputFd > STDERR_FILENO && outputFd != inputFd) {
        close(outputFd);
    }
    execve(argv[0], argv.data(), environment.data());
    // Reached only if execve failed; _exit avoids flushing stdio buffers copied from the parent,
    // and finish reports 127.
    _exit(127);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_),
      input_(other.input_),
      outputFd_(other.outputFd_),
      terminal_(other.terminal_),
      outputEnded_(other.outputEnded_),
      output_(std::move(other.output_)) {
    // The emptied object's destructor must neither kill the process nor close descriptors that now
    // belong to the new one.
    other.pid_ = -1;
    other.input_ = -1;
    other.outputFd_ = -1;
    other.terminal_ = -1;
}

ChildProcess::~ChildProcess() {
    // The test matters: kill with -1 would signal every process this one may signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    closeFd(input_);
    closeFd(outputFd_);
    closeFd(terminal_);
}

// Loops because write may take only part of the bytes. On a pipe whose reader has gone, write
// returns an error only if this process ignores SIGPIPE.
void ChildProcess::send(std::string_view bytes) const {
    while (!bytes.empty()) {
        const ssize_t count = write(input_, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;  // the program is gone; what it wrote tells the rest
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

void ChildProcess::closeInput() {
    closeFd(input_);
}

void ChildProcess::hangUp() {
    closeFd(input_);
    closeFd(outputFd_);
    closeFd(terminal_);
    outputEnded_ = true;
}

// True means "try again", not "bytes arrived": an interrupted call also returns true, so callers
// loop and test their own condition.
bool ChildProcess::readSome(Clock::time_point deadline) {
    if (outputEnded_) {
        return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // A negative timeout would make poll wait forever.
    if (left.count() <= 0) {
        return false;
    }
    pollfd request{outputFd_, POLLIN, 0};
    const int ready = poll(&request, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) {
        return true;
    }
    if (ready <= 0) {
        return false;
    }
    char buffer[65536];
    const ssize_t count = read(outputFd_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) {
        return true;
    }
    if (count <= 0) {
        outputEnded_ = true;  // a pipe's end, or EIO once a terminal's slave side has closed
        return false;
    }
    output_.append(buffer, static_cast<std::size_t>(count));
    return true;
}

bool ChildProcess::readUntil(std::size_t size) {
    const auto deadline = Clock::now() + programUnderTest().timeout;
    while (output_.size() < size && readSome(deadline)) {
    }
    return output_.size() >= size;
}

// Searches the collected output again after each read, so a text split across two reads is still
// found.
std::size_t ChildProcess::readUntilShown(std::string_view text, std::size_t from) {
    const auto deadline = Clock::now() + programUnderTest().timeout;
    for (;;) {
        const std::size_t at = output_.find(text, std::min(from, output_.size()));
        if (at != std::string::npos || !readSome(deadline)) {
            return at;
        }
    }
}

// Reading and waiting for the exit share one deadline. The exit is polled with WNOHANG, since a
// blocking waitpid could not be cut short. A program ended by SIGKILL, signal 9, gives 137.
int ChildProcess::finish() {
    const auto deadline = Clock::now() + programUnderTest().timeout;
    while (readSome(deadline)) {
    }
    int status = 0;
    while (pid_ > 0) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            break;
        }
        if (Clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return kTimedOut;
        }
        usleep(2000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TemporaryFile::TemporaryFile(std::string_view contents) {
    char name[] = "/tmp/peruko-quiz-test-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    // mkstemp has by now replaced the X's in name with the real suffix.
    path_ = name;
    while (!contents.empty()) {
        const ssize_t count = write(fd, contents.data(), contents.size());
        if (count <= 0) {
            break;
        }
        contents.remove_prefix(static_cast<std::size_t>(count));
    }
    close(fd);
}

TemporaryFile::~TemporaryFile() {
    unlink(path_.c_str());
}

}  // namespace test_support
