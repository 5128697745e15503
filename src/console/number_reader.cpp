#include "console/number_reader.h"

#include <algorithm>
#include <cstring>

namespace console {

namespace {

// The whitespace of a number read: tab, line feed, vertical tab, form feed,
// carriage return and space.
constexpr char kWhitespace[] = "\t\n\v\f\r ";

bool isDigit(int byte) {
    return byte >= '0' && byte <= '9';
}

int byteAt(const char* buffer, std::size_t index) {
    return static_cast<unsigned char>(buffer[index]);
}

// One past the largest magnitude a 32-bit number can have: enough to tell any
// out-of-range digit string, however long, from an in-range one.
constexpr std::int64_t kMagnitudeCap = std::int64_t{INT32_MAX} + 2;

}  // namespace

bool NumberReader::refill() {
    input_.clearEndMark();
    begin_ = 0;
    end_ = input_.readChunk(buffer_).value_or(0);
    buffer_[end_] = '\0';
    return end_ > 0;
}

int NumberReader::peek() {
    if (begin_ == end_ && !refill()) {
        return -1;
    }
    return byteAt(buffer_, begin_);
}

int NumberReader::skipWhitespace() {
    for (;;) {
        // The scan stops at the zero byte after the content at the latest;
        // a zero byte inside it is no whitespace either.
        begin_ += std::strspn(buffer_ + begin_, kWhitespace);
        if (begin_ < end_) {
            return byteAt(buffer_, begin_);
        }
        if (!refill()) {
            return -1;
        }
    }
}

bool NumberReader::readNumber(std::int32_t& value) {
    if (!good()) {
        failed_ = true;
        return false;
    }
    // The output holds nothing back, so every prompt is out before this waits.
    int next = skipWhitespace();
    if (next < 0) {
        ended_ = true;
        failed_ = true;
        return false;
    }

    // A sign may stand apart from its digits, even on a later line.
    bool negative = false;
    if (next == '-' || next == '+') {
        negative = next == '-';
        consume();
        next = skipWhitespace();
    }

    std::int64_t magnitude = 0;
    bool anyDigit = false;
    while (isDigit(next)) {
        anyDigit = true;
        magnitude = std::min(magnitude * 10 + (next - '0'), kMagnitudeCap);
        consume();
        next = peek();
    }
    if (next < 0) {
        ended_ = true;
    }
    if (!anyDigit) {
        failed_ = true;
        return false;
    }

    const std::int64_t number = negative ? -magnitude : magnitude;
    if (number < INT32_MIN || number > INT32_MAX) {
        failed_ = true;
        return false;
    }
    value = static_cast<std::int32_t>(number);
    return true;
}

}  // namespace console
