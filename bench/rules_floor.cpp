// The benchmark's floor: standard input read 512 bytes at a time, as the game
// reads it, with only the work that the rules ask of each chunk, done with the
// library calls that src/console/ makes: the search for Ctrl+Z, a search and a
// move for every carriage return (the game's own), then the skip over
// whitespace before a number, or with `line` the search for a line's end.
// Where one read takes about a microsecond, that work shows beside it; the
// game cannot do less.
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include "console/standard_input.h"

namespace {

constexpr std::size_t kChunkSize = 512;
constexpr char kWhitespace[] = "\t\n\v\f\r ";

// What the scans found, kept so that the compiler keeps them.
volatile std::size_t found;

}  // namespace

int main(int argc, char** argv) {
    const bool lines = argc > 1 && std::strcmp(argv[1], "line") == 0;
    char buffer[kChunkSize + 1];
    std::size_t total = 0;
    for (;;) {
        const ssize_t read = ::read(STDIN_FILENO, buffer, kChunkSize);
        if (read <= 0) {
            break;
        }
        std::size_t count = static_cast<std::size_t>(read);
        if (const void* mark = std::memchr(buffer, 0x1A, count)) {
            count = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer);
        }
        count = console::dropCarriageReturns(buffer, count);
        buffer[count] = '\0';
        if (lines) {
            const void* lineFeed = std::memchr(buffer, '\n', count);
            total +=
                lineFeed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - buffer) : count;
        } else {
            total += std::strspn(buffer, kWhitespace);
        }
    }
    found = total;
    return 0;
}
