/*
 * Accumulates class statistics one stored record at a time. A growing file is followed by calling
 * addAll with the index of the first new record; clear starts over.
 */
#include "results/class_stats.h"

namespace qvox::workbench {

double ratePercent(std::int64_t count) {
    // A count equal to kItemsPerLevel gives 100.
    return 100.0 * static_cast<double>(count) / static_cast<double>(kItemsPerLevel);
}

void ClassStats::clear() {
    *this = ClassStats();
}

void ClassStats::add(const RecordStore& store, std::size_t i) {
    const StoredRecord& r = store[i];
    const LevelCounts counts = store.counts(i);
    summary_.add(counts, r.raw, r.adjusted);
    for (std::size_t level = 0; level < levelRates_.size(); ++level) levelRates_[level].add(ratePercent(counts[level]));
    // A new score gets a zero entry first, so its first record counts 1.
    ++adjusted_[r.adjusted];
    ++records_;
}

void ClassStats::addAll(const RecordStore& store, std::size_t from) {
    for (std::size_t i = from; i < store.size(); ++i) add(store, i);
}

}  // namespace qvox::workbench
