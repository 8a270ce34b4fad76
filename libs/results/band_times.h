// Response times by band: each band's median and the share of its answers
// given faster than a word can be read, for --items and the Items view.
//
//   BandTimes times;
//   times.add(level, rtMs);            // per timed answer
//   for (const BandTime& b : times.bands()) ...   // index = level
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <map>
#include <vector>

#include "engine/scoring.h"

namespace qvox::results {

// Answers faster than this were given before the word could be read.
inline constexpr double kFastAnswerMs = 250;

struct BandTime {
    std::int64_t answers = 0;  // timed answers
    std::optional<double> medianMs;
    std::optional<double> fastShare;  // of answers under kFastAnswerMs
};

class BandTimes {
public:
    void add(int level, double rtMs);
    std::array<BandTime, kLevels> bands() const;

private:
    // Times in tenths of a millisecond, as the log writes them, counted in
    // one slot each up to a minute; longer ones (a taker who left) apart.
    static constexpr std::size_t kSlots = 600001;
    std::array<std::vector<std::int64_t>, kLevels> slots_;
    std::array<std::map<double, std::int64_t>, kLevels> longer_;
    std::array<std::int64_t, kLevels> answers_{}, fast_{};
};

// "response times: 6k median 812.3 ms, 2.10% under 250 ms (n 2000); ...",
// bands in the gauges' order, pseudo-words last; empty without times.
std::string bandTimesLine(const std::array<BandTime, kLevels>& bands);

}  // namespace qvox::results
