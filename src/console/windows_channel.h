// Channels over Win32 file handles. The handles are taken as they come: no C
// runtime stream lies between them and the program's own text rules.
#pragma once

#include "console/channel.h"

namespace console {

// One ReadFile as the input channel calls it: `handle`, `buffer` and `asked`
// as ReadFile takes them, the count read stored in `count`; nonzero when it
// succeeded, with GetLastError telling why not otherwise.
using ReadFileFunction = int (*)(void* handle, char* buffer, unsigned long asked, unsigned long* count);

class HandleInput : public InputChannel {
public:
    // `handle` is a Win32 HANDLE.
    explicit HandleInput(void* handle);
    // The same over a stand-in for ReadFile, with `console` given.
    HandleInput(void* handle, bool console, ReadFileFunction readFile);

    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override;
    bool isConsole() const override { return console_; }

private:
    void* handle_;
    bool console_;
    ReadFileFunction readFile_;
};

class HandleOutput : public OutputChannel {
public:
    explicit HandleOutput(void* handle);

    bool write(std::string_view bytes) override;
    bool isConsole() const override { return console_; }

private:
    void* handle_;
    bool console_;
};

}  // namespace console
