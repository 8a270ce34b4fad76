// The profile chart's data: for the chosen takers the yes rate of each band
// 6k..10k and the pseudo-word false-alarm rate, against the class mean with
// one SD either side; for a single taker, the adjusted counts beside.
#pragma once

#include <QString>
#include <vector>

#include "reports/charts/bar_chart.h"
#include "results/class_stats.h"
#include "results/record_store.h"

namespace qvox::reports {

// More takers than this are drawn as lines: bars would grow too thin to see.
inline constexpr std::size_t kMostBarSeries = 6;
// And no more than this many are drawn at all.
inline constexpr std::size_t kMostProfileSeries = 12;

charts::BarChartData profileChart(const results::RecordStore& store, const results::ClassStats& stats,
                                  const std::vector<std::size_t>& records);

// Gives profile charts drawn side by side one value axis.
void shareScale(std::vector<charts::BarChartData>& charts);

// The identity as the window shows it (UTF-8), or "(no name)" when empty.
QString displayIdentity(const results::RecordStore& store, std::size_t record);

}  // namespace qvox::reports
