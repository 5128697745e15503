// The process's own standard input and output, as this platform gives them.
#pragma once

#include <memory>

#include "console/channel.h"

namespace console {

struct StandardStreams {
    std::unique_ptr<InputChannel> input;
    std::unique_ptr<OutputChannel> output;
};

// Call once at start: it prepares the process for console I/O and finds out,
// once, whether each stream is a console.
StandardStreams openStandardStreams();

}  // namespace console
