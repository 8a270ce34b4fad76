#include "results/whole_scores.h"

#include <array>

namespace qvox::results {

const Scores& cellScores(std::size_t cell) {
    static const auto kScores = [] {
        std::array<Scores, kScoreCells> scores;
        for (std::size_t at = 0; at < kScoreCells; ++at) {
            // Any counts with this many limited hits and false alarms will do:
            // the bands are filled up one after another.
            LevelCounts counts{};
            auto hits = static_cast<std::int64_t>(at / kFValues);
            counts[0] = static_cast<std::int64_t>(at % kFValues);
            for (int level = 1; level < kLevels && hits > 0; ++level) {
                counts[static_cast<std::size_t>(level)] = hits < kBandCountLimit ? hits : kBandCountLimit;
                hits -= counts[static_cast<std::size_t>(level)];
            }
            scores[at] = scoreCounts(counts);
        }
        return scores;
    }();
    return kScores[cell];
}

}  // namespace qvox::results
