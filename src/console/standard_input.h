// Standard input read in text mode, one chunk at a time, for the two readers
// above it. Carriage returns are dropped wherever they stand, and 0x1A (Ctrl+Z)
// ends the input: it sets the end mark, which both readers share and which
// only a refill of the number reader clears.
#pragma once

#include <cstddef>
#include <optional>

#include "console/channel.h"

namespace console {

inline constexpr std::size_t kChunkSize = 512;

// Closes the gap of every carriage return in `bytes[0, count)`, moving the
// bytes between two of them at once; returns the count left.
std::size_t dropCarriageReturns(char* bytes, std::size_t count);

class StandardInput {
public:
    explicit StandardInput(InputChannel& channel) : channel_(channel) {}

    // One read of at most kChunkSize bytes into `buffer`, filtered. Returns
    // the bytes delivered, 0 at the end of input (or while the end mark is
    // set), nothing when the read failed.
    std::optional<std::size_t> readChunk(char* buffer);

    bool endMark() const { return endMark_; }
    void clearEndMark() { endMark_ = false; }

private:
    InputChannel& channel_;
    bool endMark_ = false;
};

}  // namespace console
