/*
 * Keeps the class figures as integer counts while records arrive, and builds distributions from
 * them only when asked. add() and merge() update the summary, the per-level yes counts and the
 * adjusted-score counts, and mark the figures stale. levelRate() and adjustedScores() then rebuild
 * the cached figures through makeFigures(). With leaving out switched on, flagged records are only
 * counted aside. adjustedBins() turns the adjusted scores into fixed-width histogram bins.
 */
#include "results/class_stats.h"

#include <algorithm>
#include <cmath>

namespace qvox::results {

double ratePercent(std::int64_t count) {
    // The share of kItemsPerLevel items answered yes, times 100.
    return 100.0 * static_cast<double>(count) / static_cast<double>(kItemsPerLevel);
}

void ClassStats::clear() {
    const bool leaveOut = leaveOutFlagged_;
    *this = ClassStats();
    leaveOutFlagged_ = leaveOut;
}

void ClassStats::add(const RecordStore& store, std::size_t i) {
    if (leaveOutFlagged_ && store.flags(i) != 0) {
        // Only this overload lists left-out records by their index; the counts-only overload just
        // counts them.
        leftOut_.push_back(i);
        ++leftOutCount_;
        return;
    }
    const StoredRecord& r = store[i];
    // Flags are passed as 0 because the store's flags were already weighed above.
    add(store.counts(i), r.raw, r.adjusted, 0);
}

void ClassStats::add(const LevelCounts& counts, std::int32_t storedRaw, std::int32_t storedAdjusted, unsigned flags) {
    if (leaveOutFlagged_ && flags != 0) {
        ++leftOutCount_;
        return;
    }
    summary_.add(counts, storedRaw, storedAdjusted);
    for (std::size_t level = 0; level < levelCounts_.size(); ++level) levelCounts_[level].add(counts[level]);
    adjustedCounts_.add(storedAdjusted);
    // The next levelRate() or adjustedScores() call rebuilds the figures from the counts.
    figuresMade_ = false;
    ++records_;
}

void ClassStats::merge(const ClassStats& other) {
    summary_.merge(other.summary_);
    for (std::size_t level = 0; level < levelCounts_.size(); ++level) levelCounts_[level].merge(other.levelCounts_[level]);
    adjustedCounts_.merge(other.adjustedCounts_);
    leftOut_.insert(leftOut_.end(), other.leftOut_.begin(), other.leftOut_.end());
    leftOutCount_ += other.leftOutCount_;
    records_ += other.records_;
    figuresMade_ = false;
}

std::array<results::FlatCounts, kLevels> ClassStats::flatLevels() {
    // A count has at most three digits.
    return {results::FlatCounts(1000), results::FlatCounts(1000), results::FlatCounts(1000),
            results::FlatCounts(1000), results::FlatCounts(1000), results::FlatCounts(1000)};
}

void ClassStats::makeFigures() const {
    if (figuresMade_) return;
    for (std::size_t level = 0; level < levelCounts_.size(); ++level) {
        levelRates_[level] = results::Distribution();
        levelCounts_[level].forEach(
            [&](std::int64_t count, std::int64_t times) { levelRates_[level].add(ratePercent(count), times); });
    }
    adjusted_.clear();
    adjustedCounts_.forEach(
        [&](std::int64_t score, std::int64_t times) { adjusted_[static_cast<std::int32_t>(score)] = times; });
    figuresMade_ = true;
}

const results::Distribution& ClassStats::levelRate(int level) const {
    makeFigures();
    return levelRates_[static_cast<std::size_t>(level)];
}

const std::map<std::int32_t, std::int64_t>& ClassStats::adjustedScores() const {
    makeFigures();
    return adjusted_;
}

AdjustedBins adjustedBins(const ClassStats& stats) {
    AdjustedBins bins;
    const auto& scores = stats.adjustedScores();
    if (scores.empty()) return bins;
    const double w = bins.width;
    // start is 0 unless a score is below zero, and then it is the lowest score's bin floor. end is
    // 5000 unless the highest score's bin starts above it.
    bins.start = std::min(0.0, std::floor(scores.begin()->first / w) * w);
    const double end = std::max(5000.0, std::floor(scores.rbegin()->first / w) * w);
    const auto count = static_cast<std::size_t>(std::ceil((end - bins.start) / w));
    bins.counts.assign(count, 0);
    for (const auto& [score, n] : scores)
        bins.counts[std::min(count - 1, static_cast<std::size_t>((score - bins.start) / w))] += n;
    return bins;
}

void ClassStats::addAll(const RecordStore& store, std::size_t from) {
    // Passing seen() as from adds only the records the store gained since the last call.
    for (std::size_t i = from; i < store.size(); ++i) add(store, i);
}

}  // namespace qvox::results
