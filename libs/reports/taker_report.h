// The taker report: one page per taker (profile against the class, every
// score, the flags explained). It takes a copy of what it shows, so the file
// may grow while a print dialog is open.
#pragma once

#include <vector>

#include "reports/class_part.h"
#include "results/class_stats.h"
#include "reports/page_output.h"
#include "results/record_store.h"

namespace qvox::reports {

PagedDocument takerReports(const results::RecordStore& store, const results::ClassStats& stats, const std::vector<std::size_t>& records);
// With several classes open: each taker against the class they belong to,
// their file named by its class's name.
PagedDocument takerReports(const results::RecordStore& store, const std::vector<ClassPart>& classes,
                           const std::vector<std::size_t>& records);

}  // namespace qvox::reports
