// Everything the game writes. Two paths share the output channel: the
// formatted path (printLine, printText, printBlankLine, printNumber), which
// stops for good after its first failed write, and the line path
// (printRevealLine), which reports a failure to its caller and goes on.
//
// Neither path holds anything back: every call has handed its bytes to the
// channel when it returns, so the order of the bytes is the order of the
// calls, a player sees each text before the game waits for input, and a
// program that drives the quiz through pipes sees every reveal at once.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/channel.h"

namespace console {

class ConsoleOutput {
public:
    explicit ConsoleOutput(OutputChannel& channel) : channel_(channel) {}

    void printLine(std::string_view text);
    void printText(std::string_view text);
    void printBlankLine();
    void printNumber(std::int32_t number);

    // True when the channel took the text and its line end in full.
    bool printRevealLine(std::string_view text);

    // Set by the first failed write of the formatted path; never cleared.
    bool failed() const { return failed_; }

private:
    void writeFormatted(std::string_view bytes);
    bool writeWithLineEnds(std::string_view bytes);

    OutputChannel& channel_;
    bool failed_ = false;
};

}  // namespace console
