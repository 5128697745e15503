// The translation between a UTF-8 terminal and code page 932, both ways, over
// any bytes cut into reads and writes at any points. Checks that:
// - the pieces translate to the same bytes as the whole input at once;
// - no read gives more than it asked for.
#include <algorithm>
#include <memory>
#include <string>

#include "console/memory_channel.h"
#include "console/utf8_terminal.h"
#include "fuzz_support.h"

namespace {

// `bytes` cut into pieces of 1 to 600 bytes, as the fuzz data says.
std::vector<console::ReadStep> cut(const std::string& bytes, FuzzedDataProvider& data) {
    std::vector<console::ReadStep> pieces;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = std::min(bytes.size() - at, data.ConsumeIntegralInRange<std::size_t>(1, 600));
        pieces.push_back({bytes.substr(at, length)});
        at += length;
    }
    return pieces;
}

// Everything read through the translation until the end of input, each read
// asking for a size the fuzz data gives (512 when it has none left).
std::string readThrough(std::vector<console::ReadStep> steps, FuzzedDataProvider& data) {
    auto input = console::fromUtf8Terminal(std::make_unique<console::MemoryInput>(std::move(steps), true));
    std::string all;
    char buffer[600];
    for (;;) {
        const std::size_t capacity =
            data.remaining_bytes() > 0 ? data.ConsumeIntegralInRange<std::size_t>(1, sizeof buffer) : 512;
        const auto count = input->read(buffer, capacity);
        FUZZ_CHECK(count.has_value());
        FUZZ_CHECK(*count <= capacity);
        if (*count == 0) {
            return all;
        }
        all.append(buffer, *count);
    }
}

std::string writeThrough(const std::vector<console::ReadStep>& pieces) {
    auto screen = std::make_unique<console::MemoryOutput>(true);
    const console::MemoryOutput& shown = *screen;
    auto output = console::toUtf8Terminal(std::move(screen));
    for (const console::ReadStep& piece : pieces) {
        FUZZ_CHECK(output->write(piece.bytes));
    }
    return shown.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const std::string bytes = provider.ConsumeRandomLengthString(4096);

    FuzzedDataProvider none(nullptr, 0);
    const std::string whole = readThrough({{bytes}}, none);
    const std::vector<console::ReadStep> pieces = cut(bytes, provider);
    FUZZ_CHECK(readThrough(pieces, provider) == whole);
    FUZZ_CHECK(writeThrough(pieces) == writeThrough({{bytes}}));
    return 0;
}
