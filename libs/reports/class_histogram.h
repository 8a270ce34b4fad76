// The histogram of a class's stored adjusted scores, with the mean and one SD
// either side marked: the class tab and the class report draw the same one.
#pragma once

#include <vector>

#include "reports/charts/histogram.h"
#include "results/class_stats.h"

namespace qvox::reports {

charts::HistogramData adjustedHistogram(const results::ClassStats& stats);

// Gives histograms of adjusted scores (as adjustedHistogram makes them) one
// range of scores and one count axis, so that classes side by side compare
// at a glance.
void shareScale(std::vector<charts::HistogramData>& histograms);

}  // namespace qvox::reports
