// Channels over POSIX file descriptors.
#pragma once

#include "console/channel.h"

namespace console {

// Wraps a descriptor that it uses but does not close, and retries a call that a signal
// interrupted.
class FdInput : public InputChannel {
public:
    explicit FdInput(int fd);

    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override;
    bool isConsole() const override { return console_; }

private:
    int fd_;
    bool console_;
};

// A write may go out in parts, so false can follow bytes already written.
class FdOutput : public OutputChannel {
public:
    explicit FdOutput(int fd);

    bool write(std::string_view bytes) override;
    bool isConsole() const override { return console_; }

private:
    int fd_;
    bool console_;
};

}  // namespace console
