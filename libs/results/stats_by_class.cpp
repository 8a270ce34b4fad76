/*
 * Keeps one ClassStats per store file and grows that list as files appear. It feeds each new
 * record to its own file's statistics and counts the records it has fed so far.
 */
#include "results/stats_by_class.h"

namespace qvox::results {

void StatsByClass::clear() {
    byFile_.clear();
    seen_ = 0;
}

void StatsByClass::catchUp(const RecordStore& store) {
    if (byFile_.size() < store.files().size()) {
        byFile_.resize(store.files().size());
        for (ClassStats& stats : byFile_) {
            stats.setLeaveOutFlagged(leaveOutFlagged_);
            stats.setRecordFilter(counts_, attempts_);
        }
    }
    for (; seen_ < store.size(); ++seen_) byFile_[store[seen_].file].add(store, seen_);
}

}  // namespace qvox::results
