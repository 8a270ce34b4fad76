// The scores of a record that are whole numbers, worked out from its counts
// with integer arithmetic only, for readers that go through millions of
// records: they need scoreCounts (engine/scoring.h) only once for each of
// the few (h, f) pairs a record can have, since every fractional score
// follows from h and f alone. The results match scoreCounts exactly; a test
// holds the two together.
//
//   const WholeScores w = wholeScores(record.counts);
//   w.raw, w.adjusted, w.hits, w.falseAlarms, w.flags   // as scoreCounts gives them
//   const Scores& s = cellScores(w.cell());            // h, f, cfg, delta_m, ...
#pragma once

#include <cstdint>

#include "engine/scoring.h"

namespace qvox::results {

// h in whole hundredths (0..100) and f in whole twentieths (0..20).
inline constexpr std::size_t kHValues = 101;
inline constexpr std::size_t kFValues = 21;
inline constexpr std::size_t kScoreCells = kHValues * kFValues;

struct WholeScores {
    std::int64_t raw = 0;
    std::int64_t adjusted = 0;
    std::int64_t hits = 0;
    std::int64_t falseAlarms = 0;
    std::int64_t hHundredths = 0;
    std::int64_t fTwentieths = 0;
    unsigned flags = 0;  // the scoring flags of engine/scoring.h

    std::size_t cell() const noexcept { return static_cast<std::size_t>(hHundredths) * kFValues + static_cast<std::size_t>(fTwentieths); }
};

inline WholeScores wholeScores(const LevelCounts& counts) {
    auto limited = [](std::int64_t count) { return count < 0 ? 0 : count > kBandCountLimit ? kBandCountLimit : count; };
    WholeScores w;
    const std::int64_t errors = counts[0];
    bool over = errors > kItemsPerLevel;
    for (int level = 1; level < kLevels; ++level) {
        const std::int64_t c = counts[static_cast<std::size_t>(level)];
        w.hits += c;
        w.hHundredths += limited(c);
        w.adjusted += errors < c ? c - errors : 0;
        over |= c > kItemsPerLevel;
    }
    w.raw = w.hHundredths * kScoreFactor;
    w.adjusted *= kScoreFactor;
    w.falseAlarms = errors;
    w.fTwentieths = limited(errors);
    w.flags = (over ? kFlagOver20 : 0u) | (errors >= 5 ? kFlagFalseAlarmsHigh : 0u) |
              (w.hHundredths <= w.fTwentieths * 5 ? kFlagNoDiscrimination : 0u);
    return w;
}

// scoreCounts of counts that have the cell's h and f; cell < kScoreCells.
const Scores& cellScores(std::size_t cell);

}  // namespace qvox::results
