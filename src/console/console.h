// The console dialogue as the game sees it: the five output operations and
// the three input operations, over one output and one input channel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/channel.h"
#include "console/line_reader.h"
#include "console/number_reader.h"
#include "console/output.h"
#include "console/standard_input.h"

namespace console {

// Passes each call on to one of three parts: the output, the number reader or the line reader.
// Both readers draw chunks from the same StandardInput but buffer them apart, so the order of
// calls decides who gets which bytes. If readNumber takes a chunk holding "5\nabc\n", the "abc"
// stays with the number reader and a following readLine asks for a new chunk.
class Console {
public:
    Console(InputChannel& input, OutputChannel& output) : output_(output), input_(input) {}

    void printLine(std::string_view text) { output_.printLine(text); }
    void printText(std::string_view text) { output_.printText(text); }
    void printBlankLine() { output_.printBlankLine(); }
    void printNumber(std::int32_t number) { output_.printNumber(number); }
    bool printRevealLine(std::string_view text) { return output_.printRevealLine(text); }

    bool readNumber(std::int32_t& value) { return numbers_.readNumber(value); }
    bool readLine(std::string& line, std::size_t keep = kWholeLine) { return lines_.readLine(line, keep); }
    bool readChar(char& ch) { return lines_.readChar(ch); }

    const ConsoleOutput& output() const { return output_; }
    const StandardInput& input() const { return input_; }
    const NumberReader& numberReader() const { return numbers_; }
    const LineReader& lineReader() const { return lines_; }

private:
    ConsoleOutput output_;
    StandardInput input_;
    // Both readers hold a reference to this object's own input_. A memberwise copy would leave its
    // readers bound to the source's.
    NumberReader numbers_{input_};
    LineReader lines_{input_};
};

}  // namespace console
