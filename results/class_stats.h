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
#include "results/record_store.h"

namespace qvox::workbench {

class ClassStats {
public:
    void clear();
    void add(const RecordStore& store, std::size_t record);
    void addAll(const RecordStore& store, std::size_t from = 0);

    const results::ClassSummary& summary() const noexcept { return summary_; }
    // A level's yes rate over the records, in percent of its 20 items.
    const results::Distribution& levelRate(int level) const { return levelRates_[static_cast<std::size_t>(level)]; }
    // Stored adjusted score -> how many records hold it.
    const std::map<std::int32_t, std::int64_t>& adjustedScores() const noexcept { return adjusted_; }
    std::size_t records() const noexcept { return records_; }

private:
    results::ClassSummary summary_;
    std::array<results::Distribution, kLevels> levelRates_;
    std::map<std::int32_t, std::int64_t> adjusted_;
    std::size_t records_ = 0;
};

// The yes rate in percent of a level's items on a standard form.
double ratePercent(std::int64_t count);

}  // namespace qvox::workbench
