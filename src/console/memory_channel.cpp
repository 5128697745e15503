/*
 * Plays back scripted reads and collects writes, counting every call, failed ones included.
 */
#include "console/memory_channel.h"

#include <algorithm>
#include <utility>

namespace console {

MemoryInput::MemoryInput(std::vector<ReadStep> steps, bool console) : steps_(std::move(steps)), console_(console) {}

std::optional<std::size_t> MemoryInput::read(char* buffer, std::size_t capacity) {
    ++readCount_;
    if (next_ == steps_.size()) {
        return 0;
    }
    const ReadStep& step = steps_[next_];
    if (step.fails) {
        ++next_;
        return std::nullopt;
    }
    // A step of 1200 bytes read 512 at a time gives 512, 512 and 176.
    const std::size_t count = std::min(capacity, step.bytes.size() - offset_);
    std::copy_n(step.bytes.data() + offset_, count, buffer);
    offset_ += count;
    // An empty step passes here too: it gives 0 once, and the next read moves on to the following
    // step.
    if (offset_ == step.bytes.size()) {
        ++next_;
        offset_ = 0;
    }
    return count;
}

bool MemoryOutput::write(std::string_view bytes) {
    const std::size_t index = writeCount_++;
    if (std::find(refused_.begin(), refused_.end(), index) != refused_.end()) {
        return false;
    }
    bytes_.append(bytes);
    return true;
}

}  // namespace console
