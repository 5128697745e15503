#include "console/utf8_terminal.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "console/standard_input.h"

namespace console {

namespace {

constexpr char kCodePage932[] = "CP932";
constexpr char kUtf8[] = "UTF-8";

// One iconv conversion, closed with its owner.
class Iconv {
public:
    Iconv(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {}
    ~Iconv() {
        if (opened()) {
            iconv_close(descriptor_);
        }
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool opened() const { return descriptor_ != kFailed; }

    // iconv(3) once: converts from `in` into `out`, moving both on. Returns 0
    // when all of `in` was converted, otherwise iconv's errno (E2BIG: `out` is
    // full; EINVAL: `in` ends inside a character; EILSEQ: it cannot go on).
    int convert(char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) {
        if (iconv(descriptor_, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
            return errno;
        }
        return 0;
    }

private:
    // iconv's own way of saying that it failed.
    static inline const iconv_t kFailed = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
    iconv_t descriptor_;
};

// Translates a stream of bytes piece by piece: a character cut at the end of
// a piece is kept for the next one.
class Translation {
public:
    Translation(const char* to, const char* from) : convert_(to, from), measure_("UTF-32LE", from) {}

    bool opened() const { return convert_.opened() && measure_.opened(); }

    // Translates what is held and `more` after it, appending to `out`. A
    // character cut at the end stays held, unless `last`: then each of its
    // bytes becomes a '?'.
    void run(std::string_view more, std::string& out, bool last) {
        held_.append(more);
        char* in = held_.data();
        std::size_t inLeft = held_.size();
        for (;;) {
            char piece[1024];
            char* pieceEnd = piece;
            std::size_t room = sizeof piece;
            const int error = convert_.convert(in, inLeft, pieceEnd, room);
            out.append(piece, static_cast<std::size_t>(pieceEnd - piece));
            if (error == 0 || (error == EINVAL && !last)) {
                break;
            }
            if (error == E2BIG) {
                continue;
            }
            // A byte that starts no character, a character the other side has
            // no form for, or a character cut by the end: one '?' for it.
            const std::size_t skipped = error == EILSEQ ? unmappableLength(in, inLeft) : 1;
            out += '?';
            in += skipped;
            inLeft -= skipped;
        }
        held_.erase(0, held_.size() - inLeft);
    }

    std::size_t held() const { return held_.size(); }

private:
    // How many bytes to pass over where the conversion stopped: the whole
    // character when it is one that the other side lacks, else one byte.
    std::size_t unmappableLength(char* in, std::size_t inLeft) {
        char wide[4];
        char* wideEnd = wide;
        std::size_t room = sizeof wide;
        const std::size_t before = inLeft;
        measure_.convert(in, inLeft, wideEnd, room);
        return std::max<std::size_t>(before - inLeft, 1);
    }

    Iconv convert_;
    Iconv measure_;  // to UTF-32, one character at a time: how long a character is
    std::string held_;
};

class Utf8TerminalInput : public InputChannel {
public:
    Utf8TerminalInput(std::unique_ptr<InputChannel> terminal, std::unique_ptr<Translation> translation)
        : terminal_(std::move(terminal)), translation_(std::move(translation)) {}

    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override {
        while (ready_.empty()) {
            if (endPending_) {
                endPending_ = false;
                return 0;
            }
            // What is held and what is read together are at most `capacity`
            // bytes, and so is their translation, unless a cut character
            // alone fills what was asked for.
            char raw[kChunkSize];
            const std::size_t held = translation_->held();
            const std::size_t asked = std::min(sizeof raw, capacity > held ? capacity - held : 1);
            const auto count = terminal_->read(raw, asked);
            if (!count) {
                return count;
            }
            if (*count == 0) {
                if (translation_->held() == 0) {
                    return 0;
                }
                // The input ended inside a character: what came of it goes
                // out first, and this end of input right after.
                endPending_ = true;
            }
            translation_->run({raw, *count}, ready_, *count == 0);
        }
        const std::size_t count = std::min(capacity, ready_.size());
        std::copy_n(ready_.data(), count, buffer);
        ready_.erase(0, count);
        return count;
    }

    bool isConsole() const override { return terminal_->isConsole(); }

private:
    std::unique_ptr<InputChannel> terminal_;
    std::unique_ptr<Translation> translation_;
    std::string ready_;  // translated, not yet given out
    bool endPending_ = false;
};

class Utf8TerminalOutput : public OutputChannel {
public:
    Utf8TerminalOutput(std::unique_ptr<OutputChannel> terminal, std::unique_ptr<Translation> translation)
        : terminal_(std::move(terminal)), translation_(std::move(translation)) {}

    bool write(std::string_view bytes) override {
        std::string translated;
        translation_->run(bytes, translated, false);
        return translated.empty() || terminal_->write(translated);
    }

    bool isConsole() const override { return terminal_->isConsole(); }

private:
    std::unique_ptr<OutputChannel> terminal_;
    std::unique_ptr<Translation> translation_;
};

}  // namespace

// Each channel is made only once its translation has opened: this system's
// iconv may not know code page 932.
std::unique_ptr<InputChannel> fromUtf8Terminal(std::unique_ptr<InputChannel> terminal) {
    auto translation = std::make_unique<Translation>(kCodePage932, kUtf8);
    if (!translation->opened()) {
        return terminal;
    }
    return std::make_unique<Utf8TerminalInput>(std::move(terminal), std::move(translation));
}

std::unique_ptr<OutputChannel> toUtf8Terminal(std::unique_ptr<OutputChannel> terminal) {
    auto translation = std::make_unique<Translation>(kUtf8, kCodePage932);
    if (!translation->opened()) {
        return terminal;
    }
    return std::make_unique<Utf8TerminalOutput>(std::move(terminal), std::move(translation));
}

}  // namespace console
