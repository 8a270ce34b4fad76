/*
 * Builds the adjusted-score histogram for one class from its stats, and aligns several such
 * histograms onto one score range and count axis. adjustedHistogram takes its bins from
 * results::adjustedBins and adds mean and SD markers. shareScale then pads each histogram's counts
 * with empty bins to the common range.
 */
#include "reports/class_histogram.h"

#include <QObject>
#include <algorithm>
#include <cmath>

namespace qvox::reports {

charts::HistogramData adjustedHistogram(const results::ClassStats& stats) {
    charts::HistogramData h;
    const std::size_t leftOut = stats.leftOutCount();
    h.title = leftOut == 0 ? QObject::tr("Adjusted scores of the class")
              : leftOut == 1
                  ? QObject::tr("Adjusted scores of the class (1 flagged taker left out)")
                  : QObject::tr("Adjusted scores of the class (%1 flagged takers left out)").arg(leftOut);
    h.valueTitle = QObject::tr("Adjusted score (stored)");
    h.countTitle = QObject::tr("Takers");
    h.emptyText = QObject::tr("No records yet");
    const results::AdjustedBins bins = results::adjustedBins(stats);
    h.binWidth = bins.width;
    // With no bins the histogram keeps only its texts and width, so the chart shows emptyText.
    if (bins.counts.empty()) return h;
    h.start = bins.start;
    h.counts.assign(bins.counts.begin(), bins.counts.end());
    const results::Distribution& d = stats.summary().distribution(results::Score::Adjusted);
    if (const auto mean = d.mean()) {
        h.markers.push_back({QObject::tr("mean %1").arg(std::lround(*mean)), *mean, QColor(20, 20, 20), Qt::SolidLine});
        if (const auto sd = d.sd()) {
            h.markers.push_back(
                {QObject::tr("± 1 SD (%1)").arg(std::lround(*sd)), *mean - *sd, QColor(213, 94, 0), Qt::DashLine});
            // The upper SD line has no name, so the legend lists one entry for both SD lines.
            h.markers.push_back({QString(), *mean + *sd, QColor(213, 94, 0), Qt::DashLine});
        }
    }
    return h;
}

void shareScale(std::vector<charts::HistogramData>& histograms) {
    double start = 0, end = 0;
    long long most = 0;
    bool any = false;
    for (const charts::HistogramData& h : histograms) {
        if (h.counts.empty()) continue;
        const double hEnd = h.start + h.binWidth * static_cast<double>(h.counts.size());
        // The first non-empty histogram seeds the range, and empty ones are skipped.
        start = any ? std::min(start, h.start) : h.start;
        end = any ? std::max(end, hEnd) : hEnd;
        most = std::max(most, *std::max_element(h.counts.begin(), h.counts.end()));
        any = true;
    }
    if (!any) return;
    for (charts::HistogramData& h : histograms) {
        // Every histogram gets the shared count ceiling, empty ones included.
        h.countAtLeast = most;
        if (h.counts.empty()) continue;  // "No records yet" stays
        // Every histogram's bins lie on the same grid (multiples of the bin width).
        const auto before = static_cast<std::size_t>(std::lround((h.start - start) / h.binWidth));
        // Example: one histogram starting at 40 with four bins of 5 and another at 50 with three
        // give the range 40..65, or five bins. The second histogram gains two empty bins in front.
        // lround absorbs floating-point error in these quotients.
        const auto total = static_cast<std::size_t>(std::lround((end - start) / h.binWidth));
        std::vector<long long> counts(total, 0);
        std::copy(h.counts.begin(), h.counts.end(), counts.begin() + static_cast<std::ptrdiff_t>(before));
        h.counts = std::move(counts);
        h.start = start;
    }
}

}  // namespace qvox::reports
