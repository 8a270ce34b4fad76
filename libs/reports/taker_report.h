// The taker report: one page per taker (profile against the class, every
// score, the flags explained). It takes a copy of what it shows, so the file
// may grow while a print dialog is open.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "reports/class_part.h"
#include "results/class_stats.h"
#include "reports/page_output.h"
#include "results/record_store.h"

namespace qvox::reports {

PagedDocument takerReports(const results::RecordStore& store, const results::ClassStats& stats, const std::vector<std::size_t>& records);

// The sentence for the learner at the top of the page: the one the test
// page's end screen shows, in the page's English words (madeUp: yes answers
// to made-up words).
QString learnerSentenceText(std::int32_t raw, std::int32_t adjusted, std::int32_t madeUp);

// With several classes open: each taker against the class they belong to,
// their file named by its class's name.
PagedDocument takerReports(const results::RecordStore& store, const std::vector<ClassPart>& classes,
                           const std::vector<std::size_t>& records);

}  // namespace qvox::reports
