/*
 * Checks scoring against tables of yes counts per level, where level 0 is pseudo-words with twenty
 * items and levels 1 to 5 are real words with twenty items each. scoreCounts turns counts into
 * scores and flags, and adjustedCounts takes the false alarms off each real level. resultForCounts
 * with recordResult, or recordForCounts alone, builds the texts and the results line. In the
 * worked example, 51 real-word hits and 3 false alarms give h = .51 and f = 3/20 = .15. Raw is 51
 * × 50 = 2550 and adjusted is (15 + 12 + 7 + 3 + 0) × 50 = 1850.
 */
#include "engine/scoring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace qvox {
namespace {

// Expected values of one row; nullopt = undefined.
struct ScoreCase {
    const char* name;
    LevelCounts counts;  // level 0 (pseudo-words) first
    // Fifty points per real-word yes, so 51 hits give 2550; the level 0 count adds nothing.
    std::int64_t raw;
    // Fifty points per real-word yes left after adjustedCounts; with 25 at level 1 the count is
    // not capped, so it reaches 105 × 50 = 5250.
    std::int64_t adjusted;
    double h;
    double f;
    // (h − f) / (1 − f) in every defined row, for example .36 / .85; it is undefined when f = 1,
    // and it comes out 0 when h = f = 0.
    std::optional<double> cfg;
    // cfg − f / h wherever set, for example 1 − .2 / 1 = .8; it is undefined when h = 0 or when
    // cfg is undefined.
    std::optional<double> deltaM;
    std::optional<double> isdt;
    // (h + 1 − f) / 2 as a percentage, so (.51 + .85) / 2 gives 68 and (1 + .8) / 2 gives 90.
    double correctAv;
    unsigned flags;
};

// Both sides must agree on whether the score is defined, and set values may differ by 5e-5 because
// isdt is given to four places. ASSERT_EQ returns only from this helper, so the caller's later
// checks still run.
void expectScore(const std::optional<double>& actual, const std::optional<double>& expected, const char* what) {
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    if (expected) {
        EXPECT_NEAR(*actual, *expected, 5e-5) << what;
    }
}

TEST(Scoring, EveryScoreOfATableOfCounts) {
    constexpr unsigned over = kFlagOver20, fa = kFlagFalseAlarmsHigh, nd = kFlagNoDiscrimination;
    // Each row reads as name, counts, raw, adjusted, h, f, cfg, deltaM, isdt, correctAv and flags.
    // over_20 is expected when any count tops 20, fa_high for f of .5, .6 and 1 but not .15 or .2,
    // and no_discrimination in every row with h ≤ f.
    const ScoreCase cases[] = {
        // h = .51, f = .15
        {"worked example",
         {3, 18, 15, 10, 6, 2},
         2550,
         1850,
         .51,
         .15,
         .36 / .85,
         .36 / .85 - .15 / .51,
         0.3934,
         68.0,
         0},
        {"all yes", {20, 20, 20, 20, 20, 20}, 5000, 0, 1, 1, std::nullopt, std::nullopt, std::nullopt, 50.0, fa | nd},
        {"all no", {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0.0, std::nullopt, std::nullopt, 50.0, nd},
        {"every real word, no pseudo-word", {0, 20, 20, 20, 20, 20}, 5000, 5000, 1, 0, 1.0, 1.0, 1.0, 100.0, 0},
        {"f = 1 with h < 1",
         {20, 10, 10, 10, 10, 10},
         2500,
         0,
         .5,
         1,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         25.0,
         fa | nd},
        {"h = 0 with false alarms", {4, 0, 0, 0, 0, 0}, 0, 0, 0, .2, -.25, std::nullopt, std::nullopt, 40.0, nd},
        {"h = f = .5", {10, 10, 10, 10, 10, 10}, 2500, 0, .5, .5, 0.0, -1.0, 0.0, 50.0, fa | nd},
        {"h < f", {12, 5, 5, 5, 5, 5}, 1250, 0, .25, .6, -.35 / .4, -.35 / .4 - .6 / .25, std::nullopt, 32.5, fa | nd},
        {"a count over 20", {0, 25, 20, 20, 20, 20}, 5000, 5250, 1, 0, 1.0, 1.0, 1.0, 100.0, over},
        {"pseudo-words over 20",
         {21, 20, 20, 20, 20, 20},
         5000,
         0,
         1,
         1,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         50.0,
         over | fa | nd},
        {"four false alarms is not high", {4, 20, 20, 20, 20, 20}, 5000, 4000, 1, .2, 1.0, .8, 1 - .32 / 1.76, 90.0, 0},
    };
    for (const ScoreCase& c : cases) {
        // Tags every failure inside the loop with the row's name.
        SCOPED_TRACE(c.name);
        const Scores s = scoreCounts(c.counts);
        EXPECT_EQ(s.raw, c.raw);
        EXPECT_EQ(s.adjusted, c.adjusted);
        // falseAlarms is the level 0 count and hits the sum of levels 1 to 5, whatever their size.
        EXPECT_EQ(s.falseAlarms, c.counts[0]);
        EXPECT_EQ(s.hits, c.counts[1] + c.counts[2] + c.counts[3] + c.counts[4] + c.counts[5]);
        EXPECT_DOUBLE_EQ(s.h, c.h);
        EXPECT_DOUBLE_EQ(s.f, c.f);
        EXPECT_DOUBLE_EQ(s.hMinusF, c.h - c.f);
        expectScore(s.cfg, c.cfg, "cfg");
        expectScore(s.deltaM, c.deltaM, "delta_m");
        expectScore(s.isdt, c.isdt, "isdt");
        EXPECT_NEAR(s.correctAv, c.correctAv, 1e-9);
        EXPECT_EQ(s.flags, c.flags);
    }
}

// Names come out in the fixed order over_20, fa_high, no_discrimination, whatever order the bits
// were combined in; 0 gives none.
TEST(Scoring, FlagNamesInTheirFixedOrder) {
    EXPECT_TRUE(flagNames(0).empty());
    EXPECT_EQ(flagNames(kFlagNoDiscrimination | kFlagOver20),
              (std::vector<std::string>{"over_20", "no_discrimination"}));
    EXPECT_EQ(flagNames(kFlagOver20 | kFlagFalseAlarmsHigh | kFlagNoDiscrimination),
              (std::vector<std::string>{"over_20", "fa_high", "no_discrimination"}));
}

// Each real level loses the level 0 count and stops at zero: 3 − 3 = 0 and 2 − 3 gives 0, while
// level 0 keeps its 3.
TEST(Scoring, AdjustmentNeverGoesBelowZeroAndKeepsLevelZero) {
    EXPECT_EQ(adjustedCounts({3, 18, 15, 10, 6, 2}), (LevelCounts{3, 15, 12, 7, 3, 0}));
    EXPECT_EQ(adjustedCounts({3, 3, 4, 0, 0, 0}), (LevelCounts{3, 0, 1, 0, 0, 0}));
}

// resultForCounts fills counts, adjusted counts and texts at once, but the record stays empty
// until recordResult adds the identity and word list label. The record is the identity, raw,
// adjusted, the label with levels 1 to 5, then the level 0 count, ending in a blank.
TEST(Scoring, ResultHoldsTheFullCountsAndTheirTextsBeforeTheAdjustment) {
    TestResult result = resultForCounts({3, 18, 15, 10, 6, 2});
    EXPECT_EQ(result.rawScoreText, "2550");
    EXPECT_EQ(result.adjustedScoreText, "1850");
    EXPECT_EQ(result.countTexts, (std::array<std::string, kLevels>{"3", "18", "15", "10", "6", "2"}));
    EXPECT_EQ(result.adjustedCounts, (LevelCounts{3, 15, 12, 7, 3, 0}));
    EXPECT_TRUE(result.record.empty());
    recordResult(result, "Orla Fenwickham", "English 10K");
    EXPECT_EQ(result.identity, "Orla Fenwickham");
    EXPECT_EQ(result.record, "Orla Fenwickham: 2550: 1850: English 10K 18 15 10 6 2: 3 ");
    // Count texts show a count as given, 25 rather than 20.
    EXPECT_EQ(resultForCounts({0, 25, 20, 20, 20, 20}).countTexts[1], "25");
}

TEST(Scoring, RecordsOfTheWorkedExampleAndOfAnEmptyIdentity) {
    EXPECT_EQ(recordForCounts("Orla Fenwickham", "English 10K", {3, 18, 15, 10, 6, 2}),
              "Orla Fenwickham: 2550: 1850: English 10K 18 15 10 6 2: 3 ");
    // Empty counts and an empty identity still produce every field.
    EXPECT_EQ(recordForCounts("", "English 10K", {}), ": 0: 0: English 10K 0 0 0 0 0: 0 ");
    // Colons and blanks in an identity are written as typed.
    EXPECT_EQ(recordForCounts("a: b", "English 10K", {0, 25, 20, 20, 20, 20}),
              "a: b: 5000: 5250: English 10K 25 20 20 20 20: 0 ");
}

}  // namespace
}  // namespace qvox
