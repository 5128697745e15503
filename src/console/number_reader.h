// The reader behind readNumber: decimal integers, with whitespace skipped
// before them. It keeps whatever follows a number in its own buffer for the
// next number read; the line reader never sees those bytes. Once a read has
// failed or met the end of input, every later read fails at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/standard_input.h"

namespace console {

class NumberReader {
public:
    explicit NumberReader(StandardInput& input) : input_(input) {}

    // Stores one number in `value` and returns true; returns false and leaves
    // `value` alone when no number could be read.
    bool readNumber(std::int32_t& value);

    // The bytes this reader holds and has not yet given out.
    std::string_view pending() const { return {buffer_ + begin_, end_ - begin_}; }

    bool good() const { return !ended_ && !failed_; }
    bool ended() const { return ended_; }
    bool failed() const { return failed_; }

private:
    // Each returns the next byte, or -1 at the end of input; each meets the
    // end of input at most once, so a console is never asked twice.
    int peek();
    int skipWhitespace();
    bool refill();
    void consume() { ++begin_; }

    StandardInput& input_;
    // One more than a chunk: a zero byte always follows the content, so that
    // the whitespace scan stops there by itself.
    char buffer_[kChunkSize + 1] = {};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

}  // namespace console
