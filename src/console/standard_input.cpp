#include "console/standard_input.h"

#include <algorithm>
#include <cstring>

namespace console {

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
            endMark_ = true;
            count = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer);
        }
        if (std::memchr(buffer, '\r', count) != nullptr) {
            count = static_cast<std::size_t>(std::remove(buffer, buffer + count, '\r') - buffer);
        }
        // A read of nothing but carriage returns is not the end of input.
        if (count > 0 || endMark_) {
            return count;
        }
    }
}

}  // namespace console
