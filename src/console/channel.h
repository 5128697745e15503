// The byte channels beneath the console: everything above them is free of
// platform calls, so that the same dialogue runs over a POSIX descriptor, a
// Windows handle or an in-memory channel in a test.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace console {

class InputChannel {
public:
    virtual ~InputChannel() = default;

    // One read of at most `capacity` bytes, as the platform gives it: at an
    // interactive console one typed line (or its first `capacity` bytes),
    // from a file or a pipe whatever is there. Returns the count, 0 at the
    // end of input, or nothing when the read failed.
    virtual std::optional<std::size_t> read(char* buffer, std::size_t capacity) = 0;

    // Decided once, when the channel is made.
    virtual bool isConsole() const = 0;
};

class OutputChannel {
public:
    virtual ~OutputChannel() = default;

    // Hands all of `bytes` over; false when the channel did not take them in full.
    virtual bool write(std::string_view bytes) = 0;

    // Decided once, when the channel is made.
    virtual bool isConsole() const = 0;
};

}  // namespace console
