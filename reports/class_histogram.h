// The histogram of a class's stored adjusted scores, with the mean and one SD
// either side marked: the class tab and the class report draw the same one.
#pragma once

#include "reports/charts/histogram.h"
#include "results/class_stats.h"

namespace qvox::workbench {

charts::HistogramData adjustedHistogram(const ClassStats& stats);

}  // namespace qvox::workbench
