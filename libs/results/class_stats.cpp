#include "results/class_stats.h"

namespace qvox::results {

double ratePercent(std::int64_t count) {
    return 100.0 * static_cast<double>(count) / static_cast<double>(kItemsPerLevel);
}

void ClassStats::clear() {
    const bool leaveOut = leaveOutFlagged_;
    std::function<bool(std::size_t)> counts = std::move(counts_);
    const Attempts attempts = attempts_;
    *this = ClassStats();
    leaveOutFlagged_ = leaveOut;
    setRecordFilter(std::move(counts), attempts);
}

void ClassStats::add(const RecordStore& store, std::size_t i) {
    if (counts_ && !counts_(i)) {
        ++filteredOut_;
        return;
    }
    if (leaveOutFlagged_ && store.flags(i) != 0) {
        leftOut_.push_back(i);
        return;
    }
    const StoredRecord& r = store[i];
    const LevelCounts counts = store.counts(i);
    summary_.add(counts, r.raw, r.adjusted);
    for (std::size_t level = 0; level < levelCounts_.size(); ++level) levelCounts_[level].add(counts[level]);
    adjustedCounts_.add(r.adjusted);
    figuresMade_ = false;
    ++records_;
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

void ClassStats::addAll(const RecordStore& store, std::size_t from) {
    for (std::size_t i = from; i < store.size(); ++i) add(store, i);
}

}  // namespace qvox::results
