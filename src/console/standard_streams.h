// The process's own standard input and output, as this platform gives them.
#pragma once

#include <memory>

#include "console/channel.h"

namespace console {

// What opening the streams changed in the console, given back when it goes.
class ConsoleSettings {
public:
    virtual ~ConsoleSettings() = default;
};

struct StandardStreams {
    std::unique_ptr<InputChannel> input;
    std::unique_ptr<OutputChannel> output;
    // On Windows the console's code pages, set to 932 while the game runs;
    // nothing elsewhere.
    std::unique_ptr<ConsoleSettings> settings;
};

// Call once at start: it prepares the process for console I/O and finds out,
// once, whether each stream is a console.
StandardStreams openStandardStreams();

}  // namespace console
