/*
 * Checks two faster scoring paths against scoring each record directly. wholeScores must reproduce
 * every field of scoreCounts, and the derived scores looked up from its cell must match bit for
 * bit. ClassSummary, fed counts plus stored raw and adjusted scores, must give exactly the count,
 * mean, sd, median, min and max of a Distribution built from every record's own scores. Both tests
 * use fixed seeds, so every run draws the same cases.
 */
#include <gtest/gtest.h>

#include <random>

#include "results/class_summary.h"
#include "results/distribution.h"
#include "results/whole_scores.h"

namespace qvox::results {
namespace {

// Counts as files hold them: mostly standard forms, some over 20, some at
// the three-digit limit.
LevelCounts randomCounts(std::mt19937& random) {
    // One count in ten, on average, is drawn from the full 0..999 range; the rest stay within
    // 0..20.
    std::uniform_int_distribution<int> kind(0, 9), standard(0, 20), wide(0, 999);
    LevelCounts counts{};
    for (auto& count : counts) count = kind(random) == 0 ? wide(random) : standard(random);
    return counts;
}

TEST(WholeScores, AgreeWithTheEngineScoring) {
    std::mt19937 random(21);
    // Fixed edge cases come first: all zero, all at 20, a typical mix, a single count, one count
    // just over 20, and every count at the three-digit limit.
    std::vector<LevelCounts> cases = {{0, 0, 0, 0, 0, 0}, {20, 20, 20, 20, 20, 20}, {3, 18, 15, 10, 6, 2},
                                      {0, 1, 0, 0, 0, 0}, {21, 0, 0, 0, 0, 0},      {999, 999, 999, 999, 999, 999}};
    // The 20000 random cases are appended after the fixed ones, so the fixed cases always run
    // first.
    for (int i = 0; i < 20000; ++i) cases.push_back(randomCounts(random));
    for (const LevelCounts& counts : cases) {
        const Scores s = scoreCounts(counts);
        const WholeScores w = wholeScores(counts);
        // The derived scores come only from w.cell(), not from the counts, so this checks that the
        // cell alone determines them.
        const Scores& cell = cellScores(w.cell());
        SCOPED_TRACE(testing::PrintToString(counts));
        // ASSERT stops at the first mismatch, so one fault among 20000 cases reports once, with
        // the counts from the trace.
        ASSERT_EQ(w.raw, s.raw);
        ASSERT_EQ(w.adjusted, s.adjusted);
        ASSERT_EQ(w.hits, s.hits);
        ASSERT_EQ(w.falseAlarms, s.falseAlarms);
        ASSERT_EQ(w.flags, s.flags);
        // Bit for bit: the outputs print these and must not move by an ulp.
        ASSERT_EQ(cell.h, s.h);
        ASSERT_EQ(cell.f, s.f);
        ASSERT_EQ(cell.hMinusF, s.hMinusF);
        ASSERT_EQ(cell.cfg, s.cfg);
        ASSERT_EQ(cell.deltaM, s.deltaM);
        ASSERT_EQ(cell.isdt, s.isdt);
        ASSERT_EQ(cell.correctAv, s.correctAv);
        ASSERT_EQ(cell.dPrime, s.dPrime);
        ASSERT_EQ(cell.criterion, s.criterion);
        ASSERT_EQ(cell.aPrime, s.aPrime);
        ASSERT_EQ(cell.bDoublePrime, s.bDoublePrime);
    }
}

// The summary from counts must give what a distribution of every record's
// own scores gives, including stored scores outside the flat range.
TEST(ClassSummary, CountsGiveTheSameStatisticsAsEveryRecordsScores) {
    std::mt19937 random(7);
    // Values 0 and 1 replace the stored raw score, 2 and 3 replace the adjusted one, and the other
    // 16 of 20 keep the computed scores.
    std::uniform_int_distribution<int> edit(0, 19);
    ClassSummary summary;
    std::array<Distribution, kScoreCount> expected;
    auto put = [&expected](Score score, double value) { expected[static_cast<std::size_t>(score)].add(value); };
    for (int i = 0; i < 30000; ++i) {
        const LevelCounts counts = randomCounts(random);
        const Scores s = scoreCounts(counts);
        const int kind = edit(random);
        // The values 999999 and 5050 stand for stored raw scores that the counts cannot produce.
        const auto raw = static_cast<std::int32_t>(kind == 0 ? 999999 : kind == 1 ? 5050 : s.raw);
        const auto adjusted = static_cast<std::int32_t>(kind == 2 ? 7 : kind == 3 ? 123456 : s.adjusted);
        summary.add(counts, raw, adjusted);
        put(Score::Raw, raw);
        put(Score::Adjusted, adjusted);
        put(Score::Hits, static_cast<double>(s.hits));
        put(Score::FalseAlarms, static_cast<double>(s.falseAlarms));
        put(Score::H, s.h);
        put(Score::F, s.f);
        put(Score::HMinusF, s.hMinusF);
        // Optional scores enter the expected distribution only when present, so their counts can
        // fall below 30000.
        if (s.cfg) put(Score::Cfg, *s.cfg);
        if (s.deltaM) put(Score::DeltaM, *s.deltaM);
        if (s.isdt) put(Score::Isdt, *s.isdt);
        put(Score::CorrectAv, s.correctAv);
        put(Score::DPrime, s.dPrime);
        put(Score::Criterion, s.criterion);
        if (s.aPrime) put(Score::APrime, *s.aPrime);
        if (s.bDoublePrime) put(Score::BDoublePrime, *s.bDoublePrime);
        // Building a distribution at record 100 and then adding more checks that the final
        // statistics still cover all 30000 records.
        if (i == 100) (void)summary.distribution(Score::Raw);  // asked for midway, then more records
    }
    for (std::size_t i = 0; i < kScoreCount; ++i) {
        SCOPED_TRACE(scoreInfo(static_cast<Score>(i)).name);
        const Distribution& got = summary.distribution(static_cast<Score>(i));
        const Distribution& want = expected[i];
        EXPECT_EQ(got.count(), want.count());
        // Doubles are compared with exact equality, so the summary must reproduce the reference
        // arithmetic exactly.
        EXPECT_EQ(got.mean(), want.mean());
        EXPECT_EQ(got.sd(), want.sd());
        EXPECT_EQ(got.median(), want.median());
        EXPECT_EQ(got.min(), want.min());
        EXPECT_EQ(got.max(), want.max());
    }
}

}  // namespace
}  // namespace qvox::results
