/*
 * Filters each channel read in place: readChunk cuts it at the first 0x1A, then
 * dropCarriageReturns compacts what is left.
 */
#include "console/standard_input.h"

#include <cstring>

namespace console {

std::size_t dropCarriageReturns(char* bytes, std::size_t count) {
    const void* first = std::memchr(bytes, '\r', count);
    if (first == nullptr) {
        return count;
    }
    std::size_t kept = static_cast<std::size_t>(static_cast<const char*>(first) - bytes);
    // For "a\rb\rc", kept starts at 1 and from at 2; "b" then "c" move down, and 3 is returned.
    for (std::size_t from = kept + 1; from < count;) {
        const void* next = std::memchr(bytes + from, '\r', count - from);
        const std::size_t stop =
            next != nullptr ? static_cast<std::size_t>(static_cast<const char*>(next) - bytes) : count;
        // The ranges can overlap, since the gap may be shorter than the run moved, so memcpy would
        // not do.
        std::memmove(bytes + kept, bytes + from, stop - from);
        kept += stop - from;
        from = stop + 1;
    }
    return kept;
}

std::optional<std::size_t> StandardInput::readChunk(char* buffer) {
    if (endMark_) {
        return 0;
    }
    for (;;) {
        const auto read = channel_.read(buffer, kChunkSize);
        if (!read || *read == 0) {
            return read;
        }
        std::size_t count = *read;
        if (const void* mark = std::memchr(buffer, 0x1A, count)) {
            // Bytes after the mark are discarded, not held for a later call. With the mark set, an
            // empty result returns 0 instead of reading again.
            endMark_ = true;
            count = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer);
        }
        count = dropCarriageReturns(buffer, count);
        // A read of nothing but carriage returns is not the end of input.
        if (count > 0 || endMark_) {
            return count;
        }
    }
}

}  // namespace console
