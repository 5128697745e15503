// The reader behind readLine and readChar, with a buffer of its own: it
// never sees a byte that the number reader took. A failed read of standard
// input makes every later refill meet the end of input at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/standard_input.h"

namespace console {

inline constexpr std::size_t kWholeLine = std::string::npos;

class LineReader {
public:
    explicit LineReader(StandardInput& input) : input_(input) {}

    // Consumes one line through its line feed and stores it without the line
    // feed, keeping at most `keep` bytes of it: a caller with a bound keeps
    // its memory bounded, however long the line. Returns false, with `line`
    // untouched, when the input ends before the line's first byte; false also
    // when a read failed, with `line` holding what came before.
    bool readLine(std::string& line, std::size_t keep = kWholeLine);

    // Takes one byte, whatever it is; false at the end of input, `ch` untouched.
    bool readChar(char& ch);

    // The bytes this reader holds and has not yet given out.
    std::string_view pending() const { return {buffer_ + begin_, end_ - begin_}; }

    bool errored() const { return errored_; }

private:
    bool refill();

    StandardInput& input_;
    char buffer_[kChunkSize] = {};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool errored_ = false;
};

}  // namespace console
