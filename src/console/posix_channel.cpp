#include "console/posix_channel.h"

#include <cerrno>
#include <csignal>

#include <unistd.h>

#include "console/standard_streams.h"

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

StandardStreams openStandardStreams() {
    // A reader that went away must show as a failed write, not end the game.
    std::signal(SIGPIPE, SIG_IGN);
    return {std::make_unique<FdInput>(STDIN_FILENO), std::make_unique<FdOutput>(STDOUT_FILENO)};
}

}  // namespace console
