// Channels over the web host: the page the game is built into, or the small
// harness that runs it under Node on standard input and output. The host is
// `Module.consoleHost`:
//
//   write(bytes)     takes a write's code page 932 bytes as they are; false
//                    when they were not taken in full
//   read(capacity)   a promise of at most `capacity` bytes (a page: the next
//                    submitted line, or its next piece; none is the end of
//                    input), of null when the read failed, or of undefined
//                    when the host woke the game with nothing to read yet,
//                    which the game then asks again
//   inputIsConsole, outputIsConsole
//
// and, for a host that keeps the player's results, such as a learning
// platform's, two calls that the game's web entry (src/web_main.cpp) makes
// where the host has them; what they return is not looked at, and what they
// throw is let go:
//
//   questionPlayed(number, answerWord, won)
//                    once a question played has written its last line: its
//                    number (1 to 16), its answer word (a string of ASCII
//                    letters), and true for a correct guess, false for a
//                    question lost or given up
//   gameScored(score)
//                    once a game, when the score line has been written, with
//                    the score it shows (0 to 5), also for a game that ended
//                    early; before the closing pause's read
//
// A read waits for the host without blocking it: the game is suspended with
// ASYNCIFY until the promise settles.
#pragma once

#include "console/channel.h"

namespace console {

class WebInput : public InputChannel {
public:
    WebInput();

    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override;
    bool isConsole() const override { return console_; }

private:
    bool console_;
};

class WebOutput : public OutputChannel {
public:
    WebOutput();

    bool write(std::string_view bytes) override;
    bool isConsole() const override { return console_; }

private:
    bool console_;
};

}  // namespace console
