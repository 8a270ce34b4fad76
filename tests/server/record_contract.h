// recordAndLoad's contract, the same for every store: the result of
// recordSet and, for a set recorded or repeated, the test as it stands right
// after it, byte for byte what loadTest gives.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "server/store.h"

namespace qvox::testing {

// Runs one fixed sequence whose steps depend on each other. The store must not yet hold a test
// under the token "contract".
inline void checkRecordAndLoad(server::Store& store) {
    using server::RecordResult;
    using server::SetAnswers;
    const auto body = [](const std::string& yn, double first) {
        SetAnswers set;
        set.answers = yn;
        // The times mix a missing value, fractions, a tiny value and many decimals. A store that
        // rounds them or drops the null fails the sameBody comparison.
        set.rtMs = {first, std::nullopt, 0.1, 1e-9, 12345.678901234, 400};
        // The 7 microsecond offset makes a store that keeps only milliseconds or seconds fail the
        // answeredAt check.
        set.answeredAt = std::chrono::system_clock::from_time_t(1'800'000'000) + std::chrono::microseconds(7);
        return set;
    };
    EXPECT_EQ(store.recordAndLoad("nobody", 1, body("yyyyyy", 1)).result, RecordResult::NotFound);
    // The length 7 is given explicitly so the string keeps all its bytes: a two-byte UTF-8 letter
    // and a control byte among them.
    const std::string identity("Zo\xC3\xAB \x01x", 7);
    store.createTest("contract", identity, 4321);
    const struct {
        int set;
        SetAnswers body;
        RecordResult expected;
        std::size_t sets;  // in the test given back; 0: none given back
    } steps[] = {
        {2, body("yyyyyy", 1), RecordResult::OutOfOrder, 0}, {1, body("ynynyn", 612.4), RecordResult::Recorded, 1},
        {1, body("ynynyn", 612.4), RecordResult::Repeated, 1}, {1, body("ynynyy", 612.4), RecordResult::Conflict, 0},
        {1, body("ynynyn", 612.5), RecordResult::Conflict, 0}, {2, body("nnnnnn", 3), RecordResult::Recorded, 2},
    };
    for (const auto& step : steps) {
        const server::Store::Recorded got = store.recordAndLoad("contract", step.set, step.body);
        EXPECT_EQ(got.result, step.expected) << step.set;
        EXPECT_EQ(got.test ? got.test->sets.size() : 0u, step.sets) << step.set;
        // A returned test is compared field by field with a fresh loadTest.
        if (!got.test) continue;
        const auto loaded = store.loadTest("contract");
        ASSERT_TRUE(loaded);
        EXPECT_EQ(got.test->identity, identity);
        EXPECT_EQ(got.test->code, 4321);
        EXPECT_EQ(got.test->started, loaded->started);
        EXPECT_FALSE(got.test->outcome);
        ASSERT_EQ(got.test->sets.size(), loaded->sets.size());
        for (std::size_t i = 0; i < loaded->sets.size(); ++i) {
            EXPECT_TRUE(got.test->sets[i].sameBody(loaded->sets[i])) << i;
            EXPECT_EQ(got.test->sets[i].answeredAt, loaded->sets[i].answeredAt) << i;
        }
    }
    // Fills the test up to kSetsPerTest sets. After that, set 21 reports Finished, while resending
    // set 20 unchanged still reports Repeated with all 20 sets.
    for (int set = 3; set <= server::kSetsPerTest; ++set)
        ASSERT_EQ(store.recordAndLoad("contract", set, body("yynnyn", set)).result, RecordResult::Recorded);
    EXPECT_EQ(store.recordAndLoad("contract", 21, body("yynnyn", 1)).result, RecordResult::Finished);
    const auto last = store.recordAndLoad("contract", 20, body("yynnyn", 20));
    EXPECT_EQ(last.result, RecordResult::Repeated);
    ASSERT_TRUE(last.test);
    EXPECT_EQ(last.test->sets.size(), 20u);
}

}  // namespace qvox::testing
