/*
 * Pins SeededRandom. seed stores the 32-bit pattern of a signed seed without drawing, and each
 * draw first steps the state to state × 134775813 + 1, then scales it below the bound. Fixed
 * sequences for bound 120 tie each seed to one test form.
 */
#include "engine/seeded_random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using qvox::SeededRandom;

// Draws count values below bound from a fresh generator seeded with seed.
std::vector<std::uint32_t> draws(std::int32_t seed, std::uint32_t bound, int count) {
    SeededRandom random;
    random.seed(seed);
    std::vector<std::uint32_t> out;
    for (int i = 0; i < count; ++i) out.push_back(random.draw(bound));
    return out;
}

TEST(SeededRandom, KnownSequencesFixTheTestForms) {
    struct Case {
        std::int32_t seed;
        std::vector<std::uint32_t> first;
    };
    // Seed 0 steps to state 1 on its first draw, so seed 1 yields seed 0's sequence shifted by
    // one.
    const Case cases[] = {
        {0, {0, 3, 103, 24, 32}},
        {1, {3, 103, 24, 32, 80}},  // seed 0 one step later
        {9999, {92, 106, 101, 64, 24}},
        {-1, {116}},
    };
    for (const auto& c : cases) EXPECT_EQ(draws(c.seed, 120, static_cast<int>(c.first.size())), c.first) << c.seed;
}

TEST(SeededRandom, SeedTakesTheBitPatternAndDrawsNothing) {
    SeededRandom random;
    EXPECT_EQ(random.state(), 0u);
    random.seed(-1);
    EXPECT_EQ(random.state(), 0xFFFFFFFFu);
    random.seed(0);
    random.draw(120);
    EXPECT_EQ(random.state(), 1u);
}

TEST(SeededRandom, ResultAlwaysBelowTheBound) {
    // The largest state, and the states around it, scale to the top of the range.
    for (std::uint32_t bound : {1u, 6u, 120u}) {
        SeededRandom random;
        // The next state is seed * 134775813 + 1; this seed makes it 2^32 - 1.
        random.seed(static_cast<std::int32_t>(0x4D60AE66u));
        const std::uint32_t value = random.draw(bound);
        EXPECT_EQ(random.state(), 0xFFFFFFFFu);
        EXPECT_EQ(value, bound - 1);
    }
    SeededRandom random;
    random.seed(12345);
    // Ten thousand alternating draws from one seed stay within bounds 6 and 120.
    for (int i = 0; i < 10000; ++i) {
        ASSERT_LT(random.draw(6), 6u);
        ASSERT_LT(random.draw(120), 120u);
    }
}

// 0 × 134775813 + 1 = 1, then 1 × 134775813 + 1 = 134775814; the state moves on each draw even
// though bound 1 allows only 0.
TEST(SeededRandom, BoundOneStillAdvances) {
    SeededRandom random;
    random.seed(0);
    EXPECT_EQ(random.draw(1), 0u);
    EXPECT_EQ(random.state(), 1u);
    EXPECT_EQ(random.draw(1), 0u);
    EXPECT_EQ(random.state(), 134775814u);
}

}  // namespace
