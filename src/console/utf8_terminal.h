// A terminal that speaks UTF-8, as most terminals on Linux and macOS do: the
// game's code page 932 is translated to UTF-8 on its way out, and what the
// player types is translated to code page 932 before the readers see it.
// Nothing above the channels learns of it. iconv does the mapping (its CP932
// shows 0x81 0x60 as U+FF5E, as a Japanese Windows console does).
//
// Input: a character cut by the end of a read waits for the rest of it in the
// next read; a byte that starts no UTF-8 character, or a character that code
// page 932 has no form for, becomes one '?'. The code page 932 form of a read
// is never longer than what was read, so a read of at most N bytes of the
// terminal gives at most N bytes, and one read is still one typed line.
//
// Output: a write that ends inside a two-byte character keeps its lead byte
// for the next write; a byte that starts no character goes out as '?'.
#pragma once

#include <memory>

#include "console/channel.h"

namespace console {

// Each gives `terminal` back as it is when this system's iconv has no code
// page 932.
std::unique_ptr<InputChannel> fromUtf8Terminal(std::unique_ptr<InputChannel> terminal);
std::unique_ptr<OutputChannel> toUtf8Terminal(std::unique_ptr<OutputChannel> terminal);

}  // namespace console
