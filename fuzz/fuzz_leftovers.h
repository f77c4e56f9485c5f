// What every fuzz target checks after an input: once the host has run the
// shader exits, no memory block and no pin may be left behind.
#pragma once

#include "host.h"

#include <cstdio>
#include <cstdlib>

namespace vorn::fuzz {

inline void failOnLeftovers(host::Host& host) {
    if (!host.memory().liveBlocks().empty()) {
        std::fprintf(stderr, "leaked memory:\n%s", host.memory().leakReport().c_str());
        std::abort();
    }
    if (!host.database().pinnedItems().empty()) {
        std::fprintf(stderr, "tag %u is still pinned\n", host.database().pinnedItems()[0].tag);
        std::abort();
    }
}

} // namespace vorn::fuzz
