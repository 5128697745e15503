#include "console/web_channel.h"

#include <emscripten.h>

#include <algorithm>
#include <climits>

#include "console/standard_streams.h"

namespace console {

namespace {

// The host's side, in JavaScript, laid out as JavaScript.
// clang-format off

EM_JS(int, hostIsConsole, (int output), {
    return Module.consoleHost[output ? "outputIsConsole" : "inputIsConsole"] ? 1 : 0;
});

EM_JS(int, hostWrite, (const char* bytes, int size), {
    return Module.consoleHost.write(HEAPU8.slice(bytes, bytes + size)) ? 1 : 0;
});

// The count read, -1 when the read failed, or -2 (kNothingYet) when the host
// woke the game with nothing to read yet; a host that gives more than it
// was asked for has failed too, before anything is copied.
EM_ASYNC_JS(int, hostRead, (char* buffer, int capacity), {
    let bytes = null;
    try {
        bytes = await Module.consoleHost.read(capacity);
    } catch (error) {
        return -1;
    }
    if (bytes === undefined) {
        return -2;
    }
    if (!(bytes instanceof Uint8Array) || bytes.length > capacity) {
        return -1;
    }
    HEAPU8.set(bytes, buffer);
    return bytes.length;
});

// clang-format on

constexpr int kNothingYet = -2;

}  // namespace

WebInput::WebInput() : console_(hostIsConsole(0) != 0) {}

std::optional<std::size_t> WebInput::read(char* buffer, std::size_t capacity) {
    int count = kNothingYet;
    while (count == kNothingYet) {
        count = hostRead(buffer, static_cast<int>(std::min<std::size_t>(capacity, INT_MAX)));
    }
    if (count < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(count);
}

WebOutput::WebOutput() : console_(hostIsConsole(1) != 0) {}

bool WebOutput::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t piece = std::min<std::size_t>(bytes.size(), INT_MAX);
        if (hostWrite(bytes.data(), static_cast<int>(piece)) == 0) {
            return false;
        }
        bytes.remove_prefix(piece);
    }
    return true;
}

StandardStreams openStandardStreams() {
    // The host does any translation the screen needs; the game's bytes go to
    // it as they are.
    return {std::make_unique<WebInput>(), std::make_unique<WebOutput>(), nullptr};
}

}  // namespace console
