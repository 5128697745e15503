// What both fuzz targets share: the check that stops a run as a finding, and
// fuzz data turned into what standard input gives.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/memory_channel.h"

// Names the invariant that broke, then stops the run as a finding.
#define FUZZ_CHECK(condition)                                                                        \
    do {                                                                                             \
        if (!(condition)) {                                                                          \
            std::fprintf(stderr, "invariant broken at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                            \
        }                                                                                            \
    } while (false)

namespace fuzz {

// A sequence of reads, each some bytes (possibly none) or a failed read.
inline std::vector<console::ReadStep> consumeReads(FuzzedDataProvider& data, std::size_t most) {
    std::vector<console::ReadStep> steps(data.ConsumeIntegralInRange<std::size_t>(0, most));
    for (console::ReadStep& step : steps) {
        step.fails = data.ConsumeIntegralInRange(0, 15) == 0;
        if (!step.fails) {
            step.bytes = data.ConsumeRandomLengthString(1200);
        }
    }
    return steps;
}

// Everything one read gives, counted as the pieces of at most 512 bytes that
// the program can take it in.
inline std::size_t readPieces(const std::vector<console::ReadStep>& steps) {
    std::size_t pieces = 0;
    for (const console::ReadStep& step : steps) {
        pieces += step.bytes.empty() ? 1 : (step.bytes.size() + 511) / 512;
    }
    return pieces;
}

}  // namespace fuzz
