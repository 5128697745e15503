// The two input readers over any sequence of reads, driven by any sequence of
// readNumber, readLine and readChar calls. Checks that:
// - a failed or ended number reader never reads again;
// - the two readers never share a byte: all that the line reader took is what
//   it gave its callers plus what it still holds, and likewise the number
//   reader holds only bytes of its own reads;
// - no carriage return reaches a caller;
// - a variable keeps its value whenever nothing is stored in it.
#include <string>

#include "console/console.h"
#include "fuzz_support.h"

namespace {

enum class Owner { number, line };

// Records, for each read, which reader asked and what the text filter makes
// of it: carriage returns dropped, everything from 0x1A on cut.
class RecordingInput : public console::InputChannel {
public:
    explicit RecordingInput(std::vector<console::ReadStep> steps) : inner_(std::move(steps)) {}

    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override {
        const auto count = inner_.read(buffer, capacity);
        if (count) {
            std::string& stream = owner == Owner::number ? numberBytes : lineBytes;
            for (std::size_t i = 0; i < *count && buffer[i] != '\x1a'; ++i) {
                if (buffer[i] != '\r') {
                    stream += buffer[i];
                }
            }
        }
        return count;
    }
    bool isConsole() const override { return true; }
    std::size_t readCount() const { return inner_.readCount(); }

    Owner owner = Owner::number;
    std::string numberBytes;
    std::string lineBytes;

private:
    console::MemoryInput inner_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    RecordingInput input(fuzz::consumeReads(provider, 40));
    console::MemoryOutput output;
    console::Console console(input, output);

    std::size_t lineTaken = 0;  // how much of the line reader's bytes it has handed out
    // What the line reader handed out since the last look: its bytes read,
    // less what it had handed out before, less what it still holds.
    auto takenSinceLastLook = [&] {
        const std::size_t held = console.lineReader().pending().size();
        FUZZ_CHECK(input.lineBytes.ends_with(console.lineReader().pending()));
        std::string taken = input.lineBytes.substr(lineTaken, input.lineBytes.size() - held - lineTaken);
        lineTaken += taken.size();
        return taken;
    };

    std::int32_t value = 12345;
    std::string line = "before";
    char ch = '#';
    for (int call = 0; call < 200 && provider.remaining_bytes() > 0; ++call) {
        switch (provider.ConsumeIntegralInRange(0, 2)) {
            case 0: {
                input.owner = Owner::number;
                const bool good = console.numberReader().good();
                const std::size_t reads = input.readCount();
                const std::int32_t held = value;
                const bool stored = console.readNumber(value);
                FUZZ_CHECK(good || (!stored && input.readCount() == reads));
                FUZZ_CHECK(stored || value == held);
                FUZZ_CHECK(input.numberBytes.ends_with(console.numberReader().pending()));
                break;
            }
            case 1: {
                input.owner = Owner::line;
                const std::string held = line;
                const bool stored = console.readLine(line);
                const std::string taken = takenSinceLastLook();
                FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
                if (stored) {
                    FUZZ_CHECK(taken == line || taken == line + "\n");
                } else if (taken.empty()) {
                    FUZZ_CHECK(line == held);
                } else {
                    FUZZ_CHECK(console.lineReader().errored() && taken == line);
                }
                break;
            }
            default: {
                input.owner = Owner::line;
                const char held = ch;
                const bool stored = console.readChar(ch);
                const std::string taken = takenSinceLastLook();
                FUZZ_CHECK(stored ? taken == std::string(1, ch) : taken.empty() && ch == held);
                FUZZ_CHECK(ch != '\r');
                break;
            }
        }
    }
    return 0;
}
