/*
 * Keeps each distinct value with how often it was added, in an ordered map, and answers every
 * statistic by walking that map in ascending order. count_ is the sum of all the times, and the
 * empty and too-small checks test it.
 */
#include "results/distribution.h"

#include <cmath>

namespace qvox::results {

void Distribution::add(double value, std::int64_t times) {
    if (times <= 0) return;
    // Values often come in ascending order (from counts): those go on the
    // end of the tree without a search.
    if (counts_.empty() || counts_.rbegin()->first < value) counts_.emplace_hint(counts_.end(), value, times);
    else counts_[value] += times;
    count_ += times;
}

std::optional<double> Distribution::mean() const {
    if (count_ == 0) return std::nullopt;
    long double sum = 0;
    for (const auto& [value, times] : counts_) sum += static_cast<long double>(value) * times;
    return static_cast<double>(sum / count_);
}

std::optional<double> Distribution::sd() const {
    if (count_ < 2) return std::nullopt;
    const long double m = *mean();
    long double squares = 0;
    for (const auto& [value, times] : counts_) {
        const long double d = value - m;
        squares += d * d * times;
    }
    return static_cast<double>(std::sqrt(squares / (count_ - 1)));
}

std::optional<double> Distribution::median() const {
    if (count_ == 0) return std::nullopt;
    // The values at the 0-based ranks (n - 1) / 2 and n / 2.
    const std::int64_t lowRank = (count_ - 1) / 2;
    // With a count of 4 stored as {1: 2, 3: 2}, the ranks are 1 and 2. The first entry brings seen
    // to 2, past rank 1 only, and the second brings it to 4, so the median is (1 + 3) / 2 = 2. For
    // an odd count both ranks are the same.
    const std::int64_t highRank = count_ / 2;
    std::optional<double> low;
    std::int64_t seen = 0;
    for (const auto& [value, times] : counts_) {
        seen += times;
        if (!low && seen > lowRank) low = value;
        if (seen > highRank) return (*low + value) / 2.0;
    }
    return low;
}

std::optional<double> Distribution::min() const {
    if (counts_.empty()) return std::nullopt;
    return counts_.begin()->first;
}

std::optional<double> Distribution::max() const {
    if (counts_.empty()) return std::nullopt;
    return counts_.rbegin()->first;
}

}  // namespace qvox::results
