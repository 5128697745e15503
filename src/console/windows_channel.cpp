#include "console/windows_channel.h"

#include <windows.h>

#include <algorithm>

#include "console/standard_streams.h"

namespace console {

namespace {

bool isCharacterDevice(HANDLE handle) {
    return GetFileType(handle) == FILE_TYPE_CHAR;
}

// One ReadFile or WriteFile moves at most this much.
constexpr std::size_t kLargestTransfer = 1U << 30;

}  // namespace

HandleInput::HandleInput(void* handle) : handle_(handle), console_(isCharacterDevice(handle)) {}

std::optional<std::size_t> HandleInput::read(char* buffer, std::size_t capacity) {
    DWORD count = 0;
    const DWORD asked = static_cast<DWORD>(std::min(capacity, kLargestTransfer));
    if (ReadFile(static_cast<HANDLE>(handle_), buffer, asked, &count, nullptr) == 0) {
        // A pipe whose writer has gone is the end of input, as on POSIX.
        if (GetLastError() == ERROR_BROKEN_PIPE) {
            return 0;
        }
        return std::nullopt;
    }
    return static_cast<std::size_t>(count);
}

HandleOutput::HandleOutput(void* handle) : handle_(handle), console_(isCharacterDevice(handle)) {}

bool HandleOutput::write(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD count = 0;
        const DWORD asked = static_cast<DWORD>(std::min(bytes.size(), kLargestTransfer));
        if (WriteFile(static_cast<HANDLE>(handle_), bytes.data(), asked, &count, nullptr) == 0 || count == 0) {
            return false;
        }
        bytes.remove_prefix(count);
    }
    return true;
}

StandardStreams openStandardStreams() {
    return {std::make_unique<HandleInput>(GetStdHandle(STD_INPUT_HANDLE)),
            std::make_unique<HandleOutput>(GetStdHandle(STD_OUTPUT_HANDLE))};
}

}  // namespace console
