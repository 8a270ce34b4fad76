/*
 * Builds histogram data of a class's stored adjusted scores from its ClassStats. The title says
 * how many flagged takers were left out. Bins are 250 points wide and cover at least 0 to 5000.
 * Markers show the mean and one SD either side, where those are defined.
 */
#include "reports/class_histogram.h"

#include <QObject>
#include <algorithm>
#include <cmath>

namespace qvox::workbench {

namespace {

// Scores step by 50; five steps a bin keeps a class of 30 readable.
constexpr double kAdjustedBin = 250;

}  // namespace

charts::HistogramData adjustedHistogram(const ClassStats& stats) {
    charts::HistogramData h;
    h.title = stats.leftOut().empty()
                  ? QObject::tr("Adjusted scores of the class")
                  : stats.leftOut().size() == 1
                        ? QObject::tr("Adjusted scores of the class (1 flagged taker left out)")
                        : QObject::tr("Adjusted scores of the class (%1 flagged takers left out)")
                              .arg(stats.leftOut().size());
    h.valueTitle = QObject::tr("Adjusted score (stored)");
    h.countTitle = QObject::tr("Takers");
    h.binWidth = kAdjustedBin;
    h.emptyText = QObject::tr("No records yet");
    const auto& scores = stats.adjustedScores();
    // An empty class gets titles and emptyText but no bins or markers.
    if (scores.empty()) return h;
    // The whole scale, 0 to 5000, whatever the class reached: one taker or
    // a class bunched at the top still reads against the full range.
    h.start = std::min(0.0, std::floor(scores.begin()->first / kAdjustedBin) * kAdjustedBin);
    const double end = std::max(5000.0, std::floor(scores.rbegin()->first / kAdjustedBin) * kAdjustedBin);
    // With all scores inside 0..5000, start is 0 and end is 5000, which gives 20 bins. A score of
    // exactly 5000 would index bin 20, so the min below folds it into the last bin. A negative
    // score lowers start to a multiple of 250.
    const auto bins = static_cast<std::size_t>(std::ceil((end - h.start) / kAdjustedBin));
    h.counts.assign(bins, 0);
    for (const auto& [score, n] : scores)
        h.counts[std::min(bins - 1, static_cast<std::size_t>((score - h.start) / kAdjustedBin))] += n;
    const results::Distribution& d = stats.summary().distribution(results::Score::Adjusted);
    if (const auto mean = d.mean()) {
        // Mean and SD labels are rounded to whole points, while the markers sit at the unrounded
        // values.
        h.markers.push_back({QObject::tr("mean %1").arg(std::lround(*mean)), *mean, QColor(20, 20, 20), Qt::SolidLine});
        if (const auto sd = d.sd()) {
            h.markers.push_back(
                {QObject::tr("± 1 SD (%1)").arg(std::lround(*sd)), *mean - *sd, QColor(213, 94, 0), Qt::DashLine});
            // The upper SD line has an empty label, so only the lower line carries the SD text.
            h.markers.push_back({QString(), *mean + *sd, QColor(213, 94, 0), Qt::DashLine});
        }
    }
    return h;
}

}  // namespace qvox::workbench
