// A saved test's sets removed after the time they are kept, the same for
// every store: only saved tests older than the limit lose them, a batch at
// a time, and such a test is still what its summary says and takes no set.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "server/replay.h"
#include "server/store.h"

namespace qvox::testing {

// Compares field by field, so a failure names the field that differs.
inline void expectSameSummary(const server::TestSummary& got, const server::TestSummary& expected) {
    EXPECT_EQ(got.finished, expected.finished);
    EXPECT_EQ(got.yes, expected.yes);
    EXPECT_EQ(got.raw, expected.raw);
    EXPECT_EQ(got.adjusted, expected.adjusted);
    EXPECT_EQ(got.flags, expected.flags);
    EXPECT_EQ(got.testId, expected.testId);
}

// The five tokens are 32 repeated characters, so none of them may already be in the store.
inline void checkOnlyOldSavedTestsLoseTheirSets(server::Store& store, server::WordFileCache& words) {
    using namespace server;
    using Clock = std::chrono::system_clock;
    const auto at = [](Clock::time_point when, const std::string& yn) {
        SetAnswers set;
        set.answers = yn;
        // Every time is 432.5, so the sets differ only in their answers.
        set.rtMs.fill(432.5);
        // Truncated to milliseconds so a store that keeps milliseconds gives back equal times.
        set.answeredAt = std::chrono::time_point_cast<std::chrono::milliseconds>(when);
        return set;
    };
    // old lies 40 days back and the limit 30 days back, so old and one hour before it fall under
    // the limit, and recent does not.
    const Clock::time_point old = Clock::now() - std::chrono::hours(24 * 40), recent = Clock::now();
    // Creates the test and records sets 1 to sets, all stamped with when. When save is set, it
    // replays the test and finishes it with the replay's saved result, which must report saved.
    const auto answer = [&](const std::string& token, int sets, Clock::time_point when, bool save) {
        store.createTest(token, "Ana " + token.substr(0, 2), 1234);
        for (int set = 1; set <= sets; ++set) {
            ASSERT_EQ(store.recordSet(token, set, at(when, set % 3 ? "yynyny" : "nnnnyy")), RecordResult::Recorded);
        }
        if (save) {
            ASSERT_TRUE(store.finish(token, replay(words, *store.loadTest(token)).saved).saved);
        }
    };
    const std::string savedOld(32, '1'), savedOlder(32, '2'), savedRecent(32, '3'), unsavedOld(32, '4'),
        runningOld(32, '5');
    answer(savedOld, kSetsPerTest, old, true);
    answer(savedOlder, kSetsPerTest, old - std::chrono::hours(1), true);
    answer(savedRecent, kSetsPerTest, recent, true);
    answer(unsavedOld, kSetsPerTest, old, false);  // its last answer in, its save not done
    answer(runningOld, 5, old, false);
    const ReplayedTest before = replay(words, *store.loadTest(savedOld));
    ASSERT_TRUE(before.finished);
    {
        const auto stored = store.loadTest(savedOld);
        ASSERT_TRUE(stored->summary) << "the save keeps the summary";
        expectSameSummary(*stored->summary, before.saved.summary);
    }

    const Clock::time_point limit = Clock::now() - std::chrono::hours(24 * 30);
    // With a batch of 1, only savedOlder, an hour older, loses its sets; savedOld still has all of
    // them.
    EXPECT_EQ(store.removeOldSets(limit, 1), 1) << "a batch at a time, the oldest first";
    EXPECT_EQ(store.loadTest(savedOld)->sets.size(), static_cast<std::size_t>(kSetsPerTest));
    EXPECT_TRUE(store.loadTest(savedOlder)->sets.empty());
    // The next call strips savedOld. The one after finds nothing, because unsavedOld, runningOld
    // and savedRecent do not qualify.
    EXPECT_EQ(store.removeOldSets(limit, 10), 1);
    EXPECT_EQ(store.removeOldSets(limit, 10), 0);

    const auto gone = store.loadTest(savedOld);
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->sets.empty());
    ASSERT_TRUE(gone->outcome);
    EXPECT_TRUE(gone->outcome->saved);
    ASSERT_TRUE(gone->summary);
    expectSameSummary(*gone->summary, before.saved.summary);
    // Replaying the stripped test gives the same gauges, scores and flags as before, so the kept
    // outcome and summary are enough.
    const ReplayedTest after = replay(words, *gone);
    EXPECT_TRUE(after.finished);
    EXPECT_EQ(after.gauges, before.gauges);
    EXPECT_EQ(after.raw, before.raw);
    EXPECT_EQ(after.adjusted, before.adjusted);
    EXPECT_EQ(after.flags, before.flags);
    // Nothing to compare a set with any more, and nothing to add: finished.
    EXPECT_EQ(store.recordSet(savedOld, 1, at(recent, "yyyyyy")), RecordResult::Finished);
    EXPECT_EQ(store.recordAndLoad(savedOld, kSetsPerTest, at(recent, "yynyny")).result, RecordResult::Finished);
    // Finishing again still reports saved and brings no sets back.
    EXPECT_TRUE(store.finish(savedOld, before.saved).saved) << "saved once, and still";
    EXPECT_TRUE(store.loadTest(savedOld)->sets.empty());

    EXPECT_EQ(store.loadTest(savedRecent)->sets.size(), static_cast<std::size_t>(kSetsPerTest));
    EXPECT_EQ(store.loadTest(unsavedOld)->sets.size(), static_cast<std::size_t>(kSetsPerTest));
    // Only unsavedOld waits for its save; its sets stay although they are old.
    EXPECT_EQ(store.unfinishedSaves(), std::vector<std::string>{unsavedOld});
    EXPECT_EQ(store.loadTest(runningOld)->sets.size(), 5u);
    // A test still being answered keeps its old sets and takes the next one.
    EXPECT_EQ(store.recordSet(runningOld, 6, at(recent, "yyyyyy")), RecordResult::Recorded);
}

}  // namespace qvox::testing
