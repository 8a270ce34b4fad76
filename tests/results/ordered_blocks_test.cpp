#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "results/fast/ordered_blocks.h"

namespace qvox::results::fast {
namespace {

struct Numbered {
    int n = -1;
    int square = 0;
    int uses = 0;  // times this block was filled: blocks go round
};

// Blocks come back in the order filled however long each one's work takes,
// and no more than inFlight exist.
TEST(OrderedBlocks, DeliverInTheOrderFilledWhateverTheWorkTakes) {
    for (const unsigned workers : {0u, 1u, 3u}) {
        std::vector<int> got;
        int mostUses = 0;
        runOrderedBlocks<Numbered>(
            4, workers,
            [](BlockFeed<Numbered>& feed) {
                for (int n = 0; n < 200; ++n) {
                    Numbered& block = feed.take();
                    block.n = n;
                    ++block.uses;
                    feed.send();
                }
            },
            [](Numbered& block) {
                // Later blocks are often done first.
                std::this_thread::sleep_for(std::chrono::microseconds((block.n * 7919) % 300));
                block.square = block.n * block.n;
            },
            [&](Numbered& block) {
                got.push_back(block.n);
                mostUses = std::max(mostUses, block.uses);
                if (workers) {
                    EXPECT_EQ(block.square, block.n * block.n);
                }
            });
        ASSERT_EQ(got.size(), 200u) << workers << " workers";
        for (int n = 0; n < 200; ++n) ASSERT_EQ(got[static_cast<std::size_t>(n)], n) << workers << " workers";
        EXPECT_GE(mostUses, 50) << "four blocks make 200 rounds";
    }
}

// A failure comes out where one thread would have met it: every block
// before it reaches the caller, none after it. The caller's own failure, or
// its false, stops the filling too; every thread is done on the way out.
TEST(OrderedBlocks, AFailureComesOutAfterTheBlocksBeforeIt) {
    enum class Where { Filler, Work, Caller, CallerStops };
    for (const Where where : {Where::Filler, Where::Work, Where::Caller, Where::CallerStops}) {
        std::vector<int> got;
        std::atomic<int> filled = 0;
        const auto run = [&] {
            runOrderedBlocks<Numbered>(
                3, 2,
                [&](BlockFeed<Numbered>& feed) {
                    for (int n = 0; n < 1000000; ++n) {
                        if (where == Where::Filler && n == 50) throw std::runtime_error("read failed");
                        feed.take().n = n;
                        feed.send();
                        ++filled;
                    }
                },
                [&](Numbered& block) {
                    if (where == Where::Work && block.n == 50) throw std::runtime_error("work failed");
                },
                [&](Numbered& block) {
                    if (where == Where::Caller && block.n == 50) throw std::runtime_error("output failed");
                    got.push_back(block.n);
                    return !(where == Where::CallerStops && block.n == 49);
                });
        };
        if (where == Where::CallerStops) EXPECT_NO_THROW(run());
        else EXPECT_THROW(run(), std::runtime_error);
        ASSERT_EQ(got.size(), 50u) << static_cast<int>(where);
        for (int n = 0; n < 50; ++n) EXPECT_EQ(got[static_cast<std::size_t>(n)], n);
        EXPECT_LT(filled.load(), 50 + 3 + 1) << "the filling stopped within the blocks in flight";
    }
}

}  // namespace
}  // namespace qvox::results::fast
