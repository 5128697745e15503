/*
 * Turns text and numbers into bytes with CR LF line ends and hands them to the channel. Both paths
 * meet in writeWithLineEnds, but only writeFormatted looks at failed_ or sets it.
 */
#include "console/output.h"

#include <charconv>
#include <string>

namespace console {

namespace {
constexpr std::string_view kLineEnd = "\n";
}

void ConsoleOutput::printLine(std::string_view text) {
    writeFormatted(text);
    writeFormatted(kLineEnd);
}

void ConsoleOutput::printText(std::string_view text) {
    writeFormatted(text);
}

void ConsoleOutput::printBlankLine() {
    writeFormatted(kLineEnd);
}

void ConsoleOutput::printNumber(std::int32_t number) {
    // The longest value, -2147483648, takes 11 characters, so to_chars cannot run out of room.
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    writeFormatted(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

// Text and line end go out in one write, which is tried even after failed_ is set and leaves that
// flag alone.
bool ConsoleOutput::printRevealLine(std::string_view text) {
    std::string line(text);
    line += kLineEnd;
    return writeWithLineEnds(line);
}

void ConsoleOutput::writeFormatted(std::string_view bytes) {
    if (failed_) {
        return;
    }
    if (!writeWithLineEnds(bytes)) {
        failed_ = true;
    }
}

// Every LF goes out as CR LF; every other byte, CR included, as it is.
bool ConsoleOutput::writeWithLineEnds(std::string_view bytes) {
    std::string converted;
    converted.reserve(bytes.size() + 2);
    for (;;) {
        const auto lf = bytes.find('\n');
        // Without a line feed, lf is npos and substr takes all that is left: "a\nb" becomes
        // "a\r\nb".
        converted.append(bytes.substr(0, lf));
        if (lf == std::string_view::npos) {
            break;
        }
        converted += "\r\n";
        bytes.remove_prefix(lf + 1);
    }
    return channel_.write(converted);
}

}  // namespace console
