// The printed reports: one page per taker (profile against the class, every
// score, the flags explained) and the class report (the histogram, the class
// profile, every score's statistics, the flag counts and the roster). Each
// takes a copy of what it shows, so the file may grow while a print dialog
// is open.
#pragma once

#include <vector>

#include "results/class_stats.h"
#include "results/huge_pages.h"
#include "reports/page_output.h"
#include "results/record_store.h"

namespace qvox::workbench {

PagedDocument takerReports(const RecordStore& store, const ClassStats& stats, const std::vector<std::size_t>& records);

// roster: the records to list, in the order shown in the table.
PagedDocument classReport(const RecordStore& store, const ClassStats& stats, const HugeVector<std::uint32_t>& roster);

// The roster lists at most this many takers; a class report is for a class.
inline constexpr std::size_t kMostRosterRows = 5000;

}  // namespace qvox::workbench
