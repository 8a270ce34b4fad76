/*
 * Checks the two statistics types against hand-worked numbers. Distribution is fed values, some
 * repeated through a count, and reports count, mean, sample SD, median, min and max, or no value
 * when too few are held. ClassSummary takes each record's six level counts and two scores; it
 * keeps a Distribution per score, yes rates per level and counts of flags, and summaryText lays
 * these out as a fixed-width table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "results/class_summary.h"
#include "results/distribution.h"

namespace qvox::results {
namespace {

TEST(Distribution, GivesExactStatisticsFromValueCounts) {
    Distribution d;
    // Sum 40 over 8 values gives mean 5; the squared deviations 16, 9, 1, 1, 0, 1, 4, 0 sum to 32,
    // so the sample variance is 32/7; sorted, the middle pair is 4 and 5.
    for (const double v : {9.0, 2.0, 4.0, 4.0, 5.0, 4.0, 7.0, 5.0}) d.add(v);
    EXPECT_EQ(d.count(), 8);
    EXPECT_DOUBLE_EQ(*d.mean(), 5.0);
    EXPECT_DOUBLE_EQ(*d.sd(), std::sqrt(32.0 / 7.0));  // sample SD
    EXPECT_DOUBLE_EQ(*d.median(), 4.5);                // even count: the middle two
    EXPECT_EQ(*d.min(), 2.0);
    EXPECT_EQ(*d.max(), 9.0);
    // Sorted now 2 4 4 4 5 5 7 9 100 100 100, so the sixth value is 5.
    d.add(100.0, 3);  // 11 values now: the 6th is the median
    EXPECT_DOUBLE_EQ(*d.median(), 5.0);

    Distribution one;
    EXPECT_FALSE(one.mean() || one.median() || one.min() || one.sd());
    one.add(0.51);
    EXPECT_DOUBLE_EQ(*one.median(), 0.51);
    EXPECT_FALSE(one.sd().has_value()) << "no SD of a single value";
}

TEST(ClassSummary, SummarisesScoresRatesAndFlags) {
    ClassSummary summary;
    summary.add({3, 18, 15, 10, 6, 2}, 2550, 1850);  // the worked example
    summary.add({20, 20, 0, 0, 0, 0}, 1000, 0);      // f = 1: cfg, delta_m and isdt undefined
    summary.add({0, 25, 20, 20, 20, 20}, 5000, 9);   // over 20, adjusted hand-edited
    EXPECT_EQ(summary.records(), 3);
    EXPECT_EQ(summary.distribution(Score::Cfg).count(), 2);
    EXPECT_EQ(summary.distribution(Score::Isdt).count(), 2);
    EXPECT_DOUBLE_EQ(*summary.distribution(Score::Adjusted).median(), 9.0) << "stored scores, as in the CSV";
    // Each rate divides the level's yes counts by 60, three records of 20 items; level 0 gives 3 +
    // 20 + 0 = 23.
    EXPECT_DOUBLE_EQ(*summary.yesRate(1), (18 + 20 + 25) / 60.0);
    EXPECT_DOUBLE_EQ(*summary.yesRate(0), 23 / 60.0);
    EXPECT_EQ(summary.flagged(kFlagFalseAlarmsHigh), 1);
    EXPECT_EQ(summary.flagged(kFlagNoDiscrimination), 1);
    EXPECT_EQ(summary.flagged(kFlagOver20), 1);
    EXPECT_EQ(summary.flagged(kFlagAdjustedMismatch), 1);
    EXPECT_EQ(summary.flagged(kFlagRawMismatch), 0);

    const std::string text = summaryText(summary);
    EXPECT_EQ(text.rfind("records: 3\n", 0), 0u);
    for (const char* line : {
             "score                 n      mean        sd    median       min       max\n",
             "raw                   3   2850.00   2016.80   2550.00   1000.00   5000.00\n",
             "isdt                  2    0.6967    0.4289    0.6967    0.3934    1.0000\n",
             "6k               1.0500\n",
             "pseudo           0.3833\n",
             "adjusted_mismatch     1\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
    // Each score's row ends under the headings, the longest name's too.
    const std::size_t header = text.find("score ");
    // The heading line's length, up to its line end, is the width every score row must match.
    const std::size_t width = text.find('\n', header) - header;
    for (const ScoreInfo& info : scoreTable()) {
        const std::size_t row = text.find("\n" + std::string(info.csvName) + " ") + 1;
        EXPECT_EQ(text.find('\n', row) - row, width) << info.csvName << "\nin\n" << text;
    }
}

TEST(ClassSummary, ShowsDashesForAnEmptyClass) {
    const std::string text = summaryText(ClassSummary{});
    EXPECT_NE(text.find("records: 0\n"), std::string::npos);
    EXPECT_NE(text.find("raw                   0         -         -         -         -         -\n"),
              std::string::npos)
        << text;
}

}  // namespace
}  // namespace qvox::results
