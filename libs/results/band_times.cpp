/*
 * Gathers each band's answer times and reads back the median and the share of fast answers. add()
 * counts a time in a per-level slot array when it is a whole number of tenths up to 60000 ms, and
 * otherwise in a per-level map. bands() merges both into one sorted list and walks it for the
 * median. bandTimesLine() prints the result.
 */
#include "results/band_times.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/bands.h"
#include "results/class_stats.h"
#include "results/number_text.h"

namespace qvox::results {

void BandTimes::add(int level, double rtMs) {
    // level must lie in 0 to kLevels-1, since it indexes every array here.
    const auto l = static_cast<std::size_t>(level);
    const double tenths = rtMs * 10;
    // For 812.5 ms, tenths is 8125, a whole number in range, so slot 8125 is counted. Negative
    // times, times with a fraction of a tenth, and times over a minute go to the map under their
    // exact value. A level's slot vector is only made at its first slot time.
    if (tenths >= 0 && tenths < static_cast<double>(kSlots) && tenths == std::floor(tenths)) {
        if (slots_[l].empty()) slots_[l].resize(kSlots);
        ++slots_[l][static_cast<std::size_t>(tenths)];
    } else {
        ++longer_[l][rtMs];
    }
    ++answers_[l];
    // The fast count covers times from both stores.
    if (rtMs < kFastAnswerMs) ++fast_[l];
}

std::array<BandTime, kLevels> BandTimes::bands() const {
    std::array<BandTime, kLevels> out;
    for (std::size_t level = 0; level < kLevels; ++level) {
        BandTime& b = out[level];
        b.answers = answers_[level];
        if (b.answers == 0) continue;
        b.fastShare = static_cast<double>(fast_[level]) / static_cast<double>(b.answers);
        // Every time in order with its count: the slots, then the rest.
        std::vector<std::pair<double, std::int64_t>> list;
        for (std::size_t t = 0; t < slots_[level].size(); ++t)
            if (slots_[level][t] != 0) list.emplace_back(static_cast<double>(t) / 10, slots_[level][t]);
        list.insert(list.end(), longer_[level].begin(), longer_[level].end());
        // Sorting is needed because map times can lie below slot times, a negative one for
        // instance.
        std::sort(list.begin(), list.end());
        // The middle answer, or the mean of the middle two.
        const std::int64_t low = (b.answers - 1) / 2, high = b.answers / 2;
        std::optional<double> lowValue;
        std::int64_t seen = 0;
        // low and high are zero-based ranks: 1 and 2 for 4 answers, 2 and 2 for 5. With times 800
        // once, 810 twice and 900 once, the first entry covers rank 0 only and the second covers
        // ranks 1 and 2. Both ends are therefore 810, and so is the median.
        for (const auto& [time, count] : list) {
            if (!lowValue && seen + count > low) lowValue = time;
            if (seen + count > high) {
                // low is never above high, so lowValue is already set when this runs.
                b.medianMs = (*lowValue + time) / 2;
                break;
            }
            seen += count;
        }
    }
    return out;
}

std::string bandTimesLine(const std::array<BandTime, kLevels>& bands) {
    std::string out;
    for (const int index : kProfileLevels) {
        const auto level = static_cast<std::size_t>(index);
        const BandTime& b = bands[level];
        if (b.answers == 0) continue;
        out += out.empty() ? "response times: " : "; ";
        // bands() fills both optionals for every level with answers, so they hold values here.
        out += std::string(kBandNames[level]) + " median " + fixedText(*b.medianMs, 1) + " ms, " +
               fixedText(*b.fastShare * 100, 2) + "% under " + fixedText(kFastAnswerMs, 0) + " ms (n " +
               std::to_string(b.answers) + ")";
    }
    return out;
}

}  // namespace qvox::results
