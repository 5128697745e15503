#include "console/posix_channel.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>

#include "console/standard_streams.h"
#include "console/utf8_terminal.h"

namespace console {

FdInput::FdInput(int fd) : fd_(fd), console_(isatty(fd) == 1) {}

std::optional<std::size_t> FdInput::read(char* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t count = ::read(fd_, buffer, capacity);
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
}

FdOutput::FdOutput(int fd) : fd_(fd), console_(isatty(fd) == 1) {}

bool FdOutput::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

namespace {

// The terminal's character set, as the locale names it the POSIX way.
bool localeIsUtf8() {
    std::setlocale(LC_CTYPE, "");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace

StandardStreams openStandardStreams() {
    // A reader that went away must show as a failed write, not end the game.
    std::signal(SIGPIPE, SIG_IGN);

    // A UTF-8 terminal gets the game's texts in UTF-8 and gives what is typed
    // in code page 932; pipes, files and every other terminal carry the
    // game's own bytes. Only a terminal needs the locale looked up.
    StandardStreams streams{std::make_unique<FdInput>(STDIN_FILENO), std::make_unique<FdOutput>(STDOUT_FILENO),
                            nullptr};
    if ((streams.input->isConsole() || streams.output->isConsole()) && localeIsUtf8()) {
        if (streams.input->isConsole()) {
            streams.input = fromUtf8Terminal(std::move(streams.input));
        }
        if (streams.output->isConsole()) {
            streams.output = toUtf8Terminal(std::move(streams.output));
        }
    }
    return streams;
}

}  // namespace console
