/*
 * Turns raw values into equal-width bin counts and paints them as a histogram. Bars are scaled
 * against integer count ticks from zero, bin-edge labels are thinned so they do not collide, and
 * vertical marker lines are named in the legend. A HistogramData from binValues, or one padded by
 * a caller, feeds paintHistogram directly. countAtLeast lifts the count axis so several histograms
 * can share one scale.
 */
#include "reports/charts/histogram.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "reports/charts/axes.h"

namespace qvox::reports::charts {

HistogramData binValues(const std::vector<double>& values, double binWidth) {
    HistogramData h;
    // A non-positive width falls back to 1. With no values the counts stay empty, which
    // paintHistogram shows as emptyText.
    h.binWidth = binWidth > 0 ? binWidth : 1;
    if (values.empty()) return h;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    h.start = std::floor(*lo / h.binWidth) * h.binWidth;
    // Example: values 3, 7 and 10 with width 5 give start 0 and three bins, [0,5), [5,10) and
    // [10,15), each holding one.
    const auto bins = static_cast<std::size_t>(std::floor((*hi - h.start) / h.binWidth)) + 1;
    h.counts.assign(bins, 0);
    for (const double v : values) {
        const auto i = static_cast<std::size_t>(std::floor((v - h.start) / h.binWidth));
        // The clamp keeps a value whose floating-point quotient lands past the last bin inside
        // that bin.
        ++h.counts[std::min(i, bins - 1)];
    }
    return h;
}

void paintHistogram(QPainter& p, const QRectF& area, const HistogramData& d, const ChartFonts& fonts) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    std::vector<LegendEntry> legend;
    // Only finite, named markers enter the legend, so an unnamed marker is drawn but not listed.
    for (const Marker& m : d.markers)
        if (std::isfinite(m.value) && !m.name.isEmpty())
            legend.push_back({m.name, m.color, LegendEntry::Mark::Line, m.style});
    const QRectF body = paintHeader(p, area, fonts, d.title, legend);
    if (d.counts.empty()) {
        p.setFont(fonts.body);
        p.setPen(kTextColor);
        p.drawText(body, Qt::AlignCenter | Qt::TextWordWrap, d.emptyText);
        p.restore();
        return;
    }
    const long long most = *std::max_element(d.counts.begin(), d.counts.end());
    // Integer ticks run from zero up to the tallest bin, countAtLeast or 1, whichever is highest.
    const Ticks ticks = niceTicks(0, static_cast<double>(std::max({1LL, most, d.countAtLeast})), 5, true);
    const QFontMetricsF fm(fonts.body);
    const qreal bottom = fm.height() * 1.4 + (d.valueTitle.isEmpty() ? 0 : QFontMetricsF(fonts.axis).height() * 1.2);
    const qreal left = valueAxisWidth(fonts, ticks, d.countTitle);
    const QRectF plot(body.left() + left, body.top() + fm.height() * 0.6, body.width() - left - fonts.unit * 1.5,
                      body.height() - bottom - fm.height() * 0.6);
    if (plot.width() < fonts.unit * 4 || plot.height() < fonts.unit * 3) {
        p.restore();
        return;
    }
    paintValueAxis(p, plot, fonts, ticks, d.countTitle);

    const double end = d.start + d.binWidth * static_cast<double>(d.counts.size());
    auto xOf = [&](double v) { return plot.left() + (v - d.start) / (end - d.start) * plot.width(); };
    const QColor color = d.color.isValid() ? d.color : seriesColor(0);
    for (std::size_t i = 0; i < d.counts.size(); ++i) {
        // Empty bins draw nothing. Each drawn bar gets a white outline so that neighbours stay
        // apart.
        if (d.counts[i] == 0) continue;
        const double v0 = d.start + d.binWidth * static_cast<double>(i);
        const QRectF bar(QPointF(xOf(v0), yOf(plot, ticks, static_cast<double>(d.counts[i]))),
                         QPointF(xOf(v0 + d.binWidth), plot.bottom()));
        p.fillRect(bar, color);
        p.setPen(QPen(Qt::white, std::max<qreal>(1, fonts.unit * 0.08)));
        p.drawRect(bar);
    }

    // Edge labels, thinned out until they no longer touch.
    p.setFont(fonts.body);
    p.setPen(kTextColor);
    const qreal widest = fm.horizontalAdvance(tickText(end)) + fonts.unit;
    const qreal binPixels = plot.width() / static_cast<qreal>(d.counts.size());
    // Labels go on every n-th edge, where n is how many bins the widest label spans; that label is
    // measured at the end value. Example: a 40-wide label over 15-wide bins labels every third
    // edge.
    const auto every = static_cast<std::size_t>(std::max(1.0, std::ceil(widest / binPixels)));
    for (std::size_t i = 0; i <= d.counts.size(); i += every) {
        const double v = d.start + d.binWidth * static_cast<double>(i);
        const qreal x = xOf(v);
        p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + fonts.unit * 0.3));
        p.drawText(QRectF(x - widest / 2, plot.bottom() + fonts.unit * 0.3, widest, fm.height()), Qt::AlignCenter,
                   tickText(v));
    }
    for (const Marker& m : d.markers) {
        // Markers outside the binned range are skipped rather than drawn at the plot's edge.
        if (!std::isfinite(m.value) || m.value < d.start || m.value > end) continue;
        p.setPen(QPen(m.color, std::max<qreal>(1.5, fonts.unit * 0.2), m.style));
        p.drawLine(QPointF(xOf(m.value), plot.top()), QPointF(xOf(m.value), plot.bottom()));
    }
    paintCategoryTitle(p, plot, plot.bottom() + fm.height() * 1.4, fonts, d.valueTitle);
    p.restore();
}

}  // namespace qvox::reports::charts
