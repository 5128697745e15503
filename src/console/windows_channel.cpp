#include "console/windows_channel.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "console/standard_streams.h"

namespace console {

namespace {

bool isCharacterDevice(HANDLE handle) {
    return GetFileType(handle) == FILE_TYPE_CHAR;
}

// One ReadFile or WriteFile moves at most this much.
constexpr std::size_t kLargestTransfer = 1U << 30;

int platformReadFile(void* handle, char* buffer, unsigned long asked, unsigned long* count) {
    DWORD got = 0;
    const BOOL succeeded = ReadFile(static_cast<HANDLE>(handle), buffer, asked, &got, nullptr);
    *count = got;
    return succeeded;
}

constexpr UINT kCodePage932 = 932;

// The code pages to give the console back, 0 for none. The console's control
// handler runs on a thread of its own and can reach nothing else.
std::atomic<UINT> outputCodePageBefore{0};
std::atomic<UINT> inputCodePageBefore{0};

void restoreCodePages() {
    if (const UINT before = outputCodePageBefore.exchange(0); before != 0) {
        SetConsoleOutputCP(before);
    }
    if (const UINT before = inputCodePageBefore.exchange(0); before != 0) {
        SetConsoleCP(before);
    }
}

// Ctrl+C, Ctrl+Break, a closed window, a logoff or a shutdown: the console is
// given its code pages back, and FALSE lets the platform's default action
// end the process at once, as it would without this handler.
BOOL WINAPI restoreOnControl(DWORD /*event*/) {
    restoreCodePages();
    return FALSE;
}

// Code page 932 on the console while the game runs, in and out; the console's
// own code pages again when it ends.
class CodePage932 : public ConsoleSettings {
public:
    CodePage932(bool output, bool input) {
        SetConsoleCtrlHandler(restoreOnControl, TRUE);
        if (output) {
            const UINT before = GetConsoleOutputCP();
            if (before != kCodePage932 && SetConsoleOutputCP(kCodePage932) != 0) {
                outputCodePageBefore = before;
            }
        }
        if (input) {
            const UINT before = GetConsoleCP();
            if (before != kCodePage932 && SetConsoleCP(kCodePage932) != 0) {
                inputCodePageBefore = before;
            }
        }
    }
    ~CodePage932() override {
        restoreCodePages();
        SetConsoleCtrlHandler(restoreOnControl, FALSE);
    }
    CodePage932(const CodePage932&) = delete;
    CodePage932& operator=(const CodePage932&) = delete;
};

}  // namespace

HandleInput::HandleInput(void* handle) : HandleInput(handle, isCharacterDevice(handle), platformReadFile) {}

HandleInput::HandleInput(void* handle, bool console, ReadFileFunction readFile)
    : handle_(handle), console_(console), readFile_(readFile) {}

std::optional<std::size_t> HandleInput::read(char* buffer, std::size_t capacity) {
    unsigned long count = 0;
    const auto asked = static_cast<unsigned long>(std::min(capacity, kLargestTransfer));
    if (readFile_(handle_, buffer, asked, &count) == 0) {
        // A pipe whose writer has gone is the end of input, as on POSIX.
        if (GetLastError() == ERROR_BROKEN_PIPE) {
            return 0;
        }
        return std::nullopt;
    }
    // A console gives nothing for a line that begins with Ctrl+Z: it is the
    // end mark, as 0x1A is in a file. A file or a pipe gives nothing at its end.
    if (count == 0 && console_ && capacity > 0) {
        buffer[0] = '\x1a';
        return 1;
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
    StandardStreams streams{std::make_unique<HandleInput>(GetStdHandle(STD_INPUT_HANDLE)),
                            std::make_unique<HandleOutput>(GetStdHandle(STD_OUTPUT_HANDLE)), nullptr};
    if (streams.input->isConsole() || streams.output->isConsole()) {
        streams.settings = std::make_unique<CodePage932>(streams.output->isConsole(), streams.input->isConsole());
    }
    return streams;
}

}  // namespace console
