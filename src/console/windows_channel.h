// Channels over Win32 file handles. The handles are taken as they come: no C
// runtime stream lies between them and the program's own text rules.
#pragma once

#include "console/channel.h"

namespace console {

class HandleInput : public InputChannel {
public:
    // `handle` is a Win32 HANDLE.
    explicit HandleInput(void* handle);

    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override;
    bool isConsole() const override { return console_; }

private:
    void* handle_;
    bool console_;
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
