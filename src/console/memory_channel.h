// In-memory channels, for tests and fuzzing: the input is a script of read
// results, the output collects what it is given.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "console/channel.h"

namespace console {

// What one read of a MemoryInput gives: some bytes (none is the end of
// input), or a failed read.
struct ReadStep {
    std::string bytes;
    bool fails = false;
};

class MemoryInput : public InputChannel {
public:
    // After the last step every read is the end of input. A step longer than
    // a read asks for is given out over several reads, as a console gives a
    // long line.
    explicit MemoryInput(std::vector<ReadStep> steps, bool console = false);

    std::optional<std::size_t> read(char* buffer, std::size_t capacity) override;
    bool isConsole() const override { return console_; }

    // Reads asked for so far, including those past the last step.
    std::size_t readCount() const { return readCount_; }

private:
    std::vector<ReadStep> steps_;
    std::size_t next_ = 0;
    std::size_t offset_ = 0;
    std::size_t readCount_ = 0;
    bool console_;
};

class MemoryOutput : public OutputChannel {
public:
    explicit MemoryOutput(bool console = false) : console_(console) {}

    bool write(std::string_view bytes) override;
    bool isConsole() const override { return console_; }

    // The write with this index (0 for the first) takes nothing and fails.
    void refuseWrite(std::size_t index) { refused_.push_back(index); }

    const std::string& bytes() const { return bytes_; }
    std::size_t writeCount() const { return writeCount_; }

private:
    std::string bytes_;
    std::vector<std::size_t> refused_;
    std::size_t writeCount_ = 0;
    bool console_;
};

}  // namespace console
