// The class statistics the charts and reports draw: the summary of the
// command line (every score's distribution, the yes rates, the flag counts),
// the spread of each band's yes rate, and the adjusted scores for the
// histogram. Kept up to date record by record as a live file grows.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "results/class_summary.h"
#include "results/distribution.h"
#include "results/flat_counts.h"
#include "results/record_store.h"

namespace qvox::results {

class ClassStats {
public:
    // Clears the statistics, and keeps the switch.
    void clear();
    // Leaves records with a flag out of every figure; clear() and add them again after a change.
    void setLeaveOutFlagged(bool leaveOut) noexcept { leaveOutFlagged_ = leaveOut; }
    bool leavesOutFlagged() const noexcept { return leaveOutFlagged_; }
    // The records left out, in the order added (from a store only).
    const std::vector<std::size_t>& leftOut() const noexcept { return leftOut_; }
    // How many were left out, by either add.
    std::size_t leftOutCount() const noexcept { return leftOutCount_; }
    void add(const RecordStore& store, std::size_t record);
    void addAll(const RecordStore& store, std::size_t from = 0);
    // A record read without a store (the command line streams its files):
    // its counts, stored scores and flags (recordFlags).
    void add(const LevelCounts& counts, std::int32_t storedRaw, std::int32_t storedAdjusted, unsigned flags);
    // Adds the records of other (a part of the class read on another thread).
    void merge(const ClassStats& other);

    const results::ClassSummary& summary() const noexcept { return summary_; }
    // A level's yes rate over the records, in percent of its 20 items.
    const results::Distribution& levelRate(int level) const;
    // Stored adjusted score -> how many records hold it.
    const std::map<std::int32_t, std::int64_t>& adjustedScores() const;
    std::size_t records() const noexcept { return records_; }
    // Records added, counted or left out: where the next addAll() goes on from.
    std::size_t seen() const noexcept { return records_ + leftOutCount_; }

private:
    void makeFigures() const;

    results::ClassSummary summary_;
    // Records are counted by whole numbers, an increment each (a tree insert
    // a record, seven of them, froze the class view for a second on a
    // million records); the distributions are made when asked for.
    std::array<results::FlatCounts, kLevels> levelCounts_ = flatLevels();
    results::FlatCounts adjustedCounts_{5001};
    mutable std::array<results::Distribution, kLevels> levelRates_;
    mutable std::map<std::int32_t, std::int64_t> adjusted_;
    mutable bool figuresMade_ = true;
    static std::array<results::FlatCounts, kLevels> flatLevels();
    std::size_t records_ = 0;
    bool leaveOutFlagged_ = false;
    std::vector<std::size_t> leftOut_;
    std::size_t leftOutCount_ = 0;
};

// The class histogram of stored adjusted scores: bins of 250 (scores step by
// 50; five steps a bin keeps a class of 30 readable) over the whole
// scale, 0 to 5000 (wider only for a score beyond it), so that one taker or a
// class bunched at the top still reads against the full range. Empty counts
// with no record.
struct AdjustedBins {
    double start = 0;
    double width = 250;
    std::vector<std::int64_t> counts;
};
AdjustedBins adjustedBins(const ClassStats& stats);

// The band profile's order: bands 6k..10k, then the pseudo-words.
inline constexpr std::array<int, kLevels> kProfileLevels{1, 2, 3, 4, 5, 0};

// The yes rate in percent of a level's items on a standard form.
double ratePercent(std::int64_t count);

}  // namespace qvox::results
