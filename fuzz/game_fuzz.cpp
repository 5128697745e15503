// A whole game over any sequence of reads. Checks that it returns 0 after a
// bounded number of reads, announces at most five questions, writes one
// score line from 0/5 to 5/5 as its last line, and ends every line with CR LF.
#include <string_view>

#include "console/console.h"
#include "fuzz_support.h"
#include "quiz/quiz_game.h"
#include "quiz/texts.h"

namespace {

std::size_t count(std::string_view text, std::string_view part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

// Past the last read given, each read is the end of input: one may end a last
// line that has no line feed, each of the five questions then gives up at its
// next guess, a number read fails, and the closing read ends.
constexpr std::size_t kReadsAtTheEnd = 1 + 5 + 1 + 1;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const std::vector<console::ReadStep> steps = fuzz::consumeReads(provider, 80);
    console::MemoryInput input(steps, provider.ConsumeBool());
    console::MemoryOutput output;
    console::Console console(input, output);

    FUZZ_CHECK(quiz::QuizGame(console) == 0);
    FUZZ_CHECK(input.readCount() <= fuzz::readPieces(steps) + kReadsAtTheEnd);

    const std::string_view written = output.bytes();
    FUZZ_CHECK(count(written, quiz::texts::kGiveUpHelp) <= 5);
    FUZZ_CHECK(count(written, quiz::texts::kScore) == 1);
    const std::string_view last = written.substr(written.rfind(quiz::texts::kScore) + quiz::texts::kScore.size());
    FUZZ_CHECK(last.size() == 5 && last[0] >= '0' && last[0] <= '5' && last.substr(1) == "/5\r\n");
    for (std::size_t at = written.find('\n'); at != std::string_view::npos; at = written.find('\n', at + 1)) {
        FUZZ_CHECK(at > 0 && written[at - 1] == '\r');
    }
    return 0;
}
