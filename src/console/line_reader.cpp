/*
 * Gives out lines and single bytes from one buffered chunk, the range from begin_ to end_. A
 * refill overwrites that range, so both read methods ask for one only once it is empty.
 */
#include "console/line_reader.h"

#include <algorithm>
#include <cstring>

namespace console {

bool LineReader::refill() {
    begin_ = 0;
    end_ = 0;
    if (errored_) {
        return false;
    }
    const auto count = input_.readChunk(buffer_);
    if (!count) {
        errored_ = true;
        return false;
    }
    end_ = *count;
    return end_ > 0;
}

bool LineReader::readLine(std::string& line, std::size_t keep) {
    bool taken = false;
    for (;;) {
        if (begin_ == end_ && !refill()) {
            // A last line without a line feed still counts: "abc" at the end of input gives true.
            return taken && !errored_;
        }
        if (!taken) {
            line.clear();
            taken = true;
        }
        const char* start = buffer_ + begin_;
        const std::size_t available = end_ - begin_;
        const auto* lineFeed = static_cast<const char*>(std::memchr(start, '\n', available));
        const std::size_t length = lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - start) : available;
        // With keep 3, "hello\n" stores "hel" but consumes all six bytes.
        line.append(start, std::min(length, keep - line.size()));
        begin_ += length;
        if (lineFeed != nullptr) {
            ++begin_;
            return true;
        }
    }
}

bool LineReader::readChar(char& ch) {
    if (begin_ == end_ && !refill()) {
        return false;
    }
    ch = buffer_[begin_++];
    return true;
}

}  // namespace console
