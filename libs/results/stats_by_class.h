// The class statistics of each open file apart: a file is a class, and a
// teacher with two classes open wants to compare them, not read one blend.
// Kept up to date record by record, like ClassStats, as files grow.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "results/class_stats.h"
#include "results/record_store.h"

namespace qvox::results {

class StatsByClass {
public:
    // Clears the statistics, and keeps the switch.
    void clear();
    // Leaves flagged records out of every class's figures; clear() and add them again after a change.
    void setLeaveOutFlagged(bool leaveOut) noexcept { leaveOutFlagged_ = leaveOut; }
    // Counts only the records counts(record) is true of, in every class; clear() and catch up after a change.
    void setRecordFilter(std::function<bool(std::size_t)> counts, Attempts attempts) {
        counts_ = std::move(counts);
        attempts_ = attempts;
    }
    // Adds the store's records from the first not yet seen.
    void catchUp(const RecordStore& store);
    std::size_t seen() const noexcept { return seen_; }

    // One per file of the store seen so far, by the store's file index; a
    // file without records has empty statistics.
    std::size_t classes() const noexcept { return byFile_.size(); }
    const ClassStats& of(std::size_t file) const { return byFile_.at(file); }

private:
    std::vector<ClassStats> byFile_;
    std::size_t seen_ = 0;
    bool leaveOutFlagged_ = false;
    std::function<bool(std::size_t)> counts_;
    Attempts attempts_ = Attempts::All;
};

}  // namespace qvox::results
