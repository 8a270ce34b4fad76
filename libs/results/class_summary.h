// The class at a glance: for every score the distribution over the records,
// the yes rate of each band and of the pseudo-words, and how many records
// carry each flag.
//
//   ClassSummary summary;
//   summary.add(record.counts, record.raw, record.adjusted);   // per record
//   summary.distribution(Score::Isdt).median();
//   std::string text = summaryText(summary);                   // as --summary prints it
//
// raw and adjusted are the stored scores, as the CSV shows them; the others
// come from the counts (scoreCounts). An undefined score (cfg, delta_m, isdt)
// is left out of its distribution, so its n can be below the record count.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/scoring.h"
#include "results/distribution.h"
#include "results/flat_counts.h"
#include "results/record.h"
#include "results/whole_scores.h"
#include "results/score_table.h"

namespace qvox::results {

// The flags counted, in the order they are reported.
inline constexpr std::array<unsigned, 5> kSummaryFlags = {kFlagOver20, kFlagFalseAlarmsHigh, kFlagNoDiscrimination,
                                                          kFlagRawMismatch, kFlagAdjustedMismatch};

class ClassSummary {
    static constexpr std::size_t kDenseScores = 5001;  // 0..5000: a standard form's scores
    static constexpr std::size_t kDenseCounts = 1000;  // a count has at most three digits

public:
    void add(const LevelCounts& counts, std::int32_t storedRaw, std::int32_t storedAdjusted);
    // Adds the records of other (a part of the class read on another thread).
    void merge(const ClassSummary& other);

    std::int64_t records() const noexcept { return records_; }
    const Distribution& distribution(Score score) const;
    // Yes answers per item of a level, taking 20 items of each level a test;
    // empty with no records. Level 0 is the pseudo-words.
    std::optional<double> yesRate(int level) const;
    std::int64_t flagged(unsigned flag) const;

private:
    void makeDistributions() const;

    // Every score is a whole number or follows from (h, f): records are
    // counted by those, and the distributions are made from the counts when
    // asked for.
    std::int64_t records_ = 0;
    FlatCounts raw_{kDenseScores};
    FlatCounts adjusted_{kDenseScores};
    FlatCounts hits_{kDenseScores};
    FlatCounts falseAlarms_{kDenseCounts};
    std::array<std::int64_t, kScoreCells> cells_{};
    mutable std::array<Distribution, kScoreCount> distributions_;
    mutable bool distributionsMade_ = true;
    std::array<std::int64_t, kLevels> yesAnswers_{};
    std::array<std::int64_t, kSummaryFlags.size()> flagged_{};
};

// The summary as --summary prints it: a record count, a table of the scores,
// the yes rates and the flag counts.
std::string summaryText(const ClassSummary& summary);

}  // namespace qvox::results
