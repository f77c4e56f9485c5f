// The parameter rule decides from the connection entry beside each parameter of
// the running shader's block.
#include "foundation/keloParameters.h"

#include <gtest/gtest.h>

namespace {

struct Block {
    miInteger mode;
    miColor tint;
};

// A block followed by its connection entries, one word per word of the block.
struct BlockWithEntries {
    Block block;
    miInteger entries[sizeof(Block) / 4];
};

TEST(ParameterRule, OnlyAddressesInsideTheRunningBlockHaveConnectionEntries) {
    BlockWithEntries stored{};
    stored.entries[0] = 7;  // mode: connected to tag 7
    stored.entries[1] = -2; // tint: not connected
    miFunction function{};
    function.hasConnections = 1;
    function.connectionOffset = offsetof(BlockWithEntries, entries);
    function.parameters = &stored.block;
    function.parameterSize = sizeof(Block);
    miState state{};
    state.shader = &function;

    EXPECT_TRUE(kelo::isParameterConnected(&state, &stored.block.mode));
    EXPECT_FALSE(kelo::isParameterConnected(&state, &stored.block.tint));

    // A local copy has no entry: whatever lies beyond it is never read as one.
    struct {
        miInteger mode;
        miInteger garbage[sizeof(BlockWithEntries) / 4];
    } local{};
    for (auto& word : local.garbage) {
        word = 7;
    }
    EXPECT_FALSE(kelo::isParameterConnected(&state, &local.mode));
    EXPECT_EQ(kelo::readParameter(&state, local.mode), 0);

    function.hasConnections = 0;
    EXPECT_FALSE(kelo::isParameterConnected(&state, &stored.block.mode));
}

} // namespace
