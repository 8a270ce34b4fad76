/*
 * Paints a category chart into a rectangle, starting with the header and legend. The value range
 * starts from minValue..maxValue, is widened by every finite series and reference value, and is
 * rounded by niceTicks. The plot is then laid out around the value axis, the category labels and
 * the category title. Drawing runs in layers: the reference's shaded bands, each series as bars or
 * joined points with whiskers and optional labels, the reference's dashed lines, and finally the
 * category labels. legendRows builds the same legend through legendOf, so callers can find the
 * fullest legend among charts and pass it back in legendRowsAtLeast.
 */
#include "reports/charts/bar_chart.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "reports/charts/axes.h"

namespace qvox::reports::charts {

namespace {

// A value counts only when its index exists and it is finite, so a short vector or a NaN leaves a
// gap.
bool has(const std::vector<double>& v, std::size_t i) {
    return i < v.size() && std::isfinite(v[i]);
}

// Values widen the axis; a spread only shows within the range the chart
// asks for (a rate's SD band must not push the axis below 0 %).
void widen(double& lo, double& hi, const Series& s) {
    for (std::size_t i = 0; i < s.values.size(); ++i) {
        if (!has(s.values, i)) continue;
        lo = std::min(lo, s.values[i]);
        hi = std::max(hi, s.values[i]);
    }
}

// Draws a vertical line between the two y values, each end capped by a horizontal stroke reaching
// half either side of x.
void paintWhisker(QPainter& p, qreal x, qreal half, qreal yLow, qreal yHigh, const QPen& pen) {
    p.setPen(pen);
    p.drawLine(QPointF(x, yLow), QPointF(x, yHigh));
    p.drawLine(QPointF(x - half, yLow), QPointF(x + half, yLow));
    p.drawLine(QPointF(x - half, yHigh), QPointF(x + half, yHigh));
}

}  // namespace

namespace {

// One box per series in series order, then the reference as a band, so the painted legend matches
// what legendRows counts.
std::vector<LegendEntry> legendOf(const BarChartData& d) {
    std::vector<LegendEntry> legend;
    for (const Series& s : d.series) legend.push_back({s.name, s.color, LegendEntry::Mark::Box});
    if (d.reference) legend.push_back({d.reference->name, kReferenceColor, LegendEntry::Mark::Band});
    return legend;
}

}  // namespace

int legendRows(const BarChartData& d, const ChartFonts& fonts, qreal width) {
    return legendRowCount(fonts, width, legendOf(d));
}

void paintBarChart(QPainter& p, const QRectF& area, const BarChartData& d, const ChartFonts& fonts) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const std::vector<LegendEntry> legend = legendOf(d);
    const QRectF body = paintHeader(p, area, fonts, d.title, legend, d.legendRowsAtLeast);
    const auto categories = static_cast<std::size_t>(d.categories.size());
    // With no categories, or with neither series nor reference, the header still appears and
    // emptyText fills the body.
    if (categories == 0 || (d.series.empty() && !d.reference)) {
        p.setFont(fonts.body);
        p.setPen(kTextColor);
        p.drawText(body, Qt::AlignCenter | Qt::TextWordWrap, d.emptyText);
        p.restore();
        return;
    }

    double lo = d.minValue, hi = d.maxValue;
    for (const Series& s : d.series) widen(lo, hi, s);
    if (d.reference) widen(lo, hi, *d.reference);
    const Ticks ticks = niceTicks(lo, hi, 5);

    const QFontMetricsF fm(fonts.body);
    // Labels wider than their group (words, not bands) are set at a slant.
    const qreal roughGroup =
        (body.width() - valueAxisWidth(fonts, ticks, d.valueTitle)) / static_cast<qreal>(categories);
    qreal widestLabel = 0;
    for (const QString& c : d.categories) widestLabel = std::max(widestLabel, fm.horizontalAdvance(c));
    // Labels slant only when the widest is wider than about its group and no category anywhere
    // contains a space; labels with words are word-wrapped instead. Example: with groups about 40
    // wide, a widest label of 60 slants, since 60 exceeds 38.
    const bool slanted = widestLabel > roughGroup * 0.95 && !d.categories.join(QString()).contains(QLatin1Char(' '));
    const qreal categoryHeight =
        slanted ? std::min(widestLabel * 0.72 + fm.height(), body.height() * 0.45) : fm.height() * 2.2;
    const qreal titleHeight = d.categoryTitle.isEmpty() ? 0 : QFontMetricsF(fonts.axis).height() * 1.2;
    const qreal left = valueAxisWidth(fonts, ticks, d.valueTitle);
    QRectF plot(body.left() + left, body.top() + fm.height() * 0.6, body.width() - left - fonts.unit,
                body.height() - categoryHeight - titleHeight - fm.height() * 0.6);
    // A plot too small to read leaves only the header drawn.
    if (plot.width() < fonts.unit * 4 || plot.height() < fonts.unit * 3) {
        p.restore();
        return;
    }
    paintValueAxis(p, plot, fonts, ticks, d.valueTitle);

    const qreal group = plot.width() / static_cast<qreal>(categories);
    // Bars grow from zero, or from the nearest end of the axis when zero lies outside it: with
    // ticks 20..100 they rise from the bottom.
    const qreal zeroY = yOf(plot, ticks, std::clamp(0.0, ticks.min, ticks.max));
    const qreal penWidth = std::max<qreal>(1, fonts.unit * 0.12);

    // The reference first, so that the takers' bars stand in front of it.
    if (d.reference) {
        const Series& r = *d.reference;
        for (std::size_t c = 0; c < categories; ++c) {
            if (!has(r.values, c)) continue;
            // The band spans 92% of the group, inset 4% from each side, and is cut off at the axis
            // ends.
            const qreal x0 = plot.left() + group * static_cast<qreal>(c) + group * 0.04;
            const qreal x1 = x0 + group * 0.92;
            if (has(r.spread, c)) {
                const qreal yTop = yOf(plot, ticks, std::min(ticks.max, r.values[c] + r.spread[c]));
                const qreal yBottom = yOf(plot, ticks, std::max(ticks.min, r.values[c] - r.spread[c]));
                p.fillRect(QRectF(QPointF(x0, yTop), QPointF(x1, yBottom)), kSpreadColor);
            }
        }
    }

    const auto n = static_cast<qreal>(std::max<std::size_t>(1, d.series.size()));
    // The series' bars share 80% of each group, starting 10% in. Example: a group of 100 with two
    // series gives bars 40 wide. The second bar begins at 50 and, inset 6% of its width each side,
    // fills 52.4..87.6 with its centre at 70.
    const qreal barWidth = group * 0.8 / n;
    for (std::size_t si = 0; si < d.series.size(); ++si) {
        const Series& s = d.series[si];
        QPointF previous;
        bool hasPrevious = false;
        for (std::size_t c = 0; c < categories; ++c) {
            if (!has(s.values, c)) {
                // In line mode a missing value breaks the line instead of joining across the gap.
                hasPrevious = false;
                continue;
            }
            const qreal y = yOf(plot, ticks, s.values[c]);
            qreal x = plot.left() + group * static_cast<qreal>(c) + group / 2;
            if (d.kind == BarChartData::Kind::Bars) {
                const qreal x0 =
                    plot.left() + group * static_cast<qreal>(c) + group * 0.1 + barWidth * static_cast<qreal>(si);
                x = x0 + barWidth / 2;
                const QRectF bar(QPointF(x0 + barWidth * 0.06, std::min(y, zeroY)),
                                 QPointF(x0 + barWidth * 0.94, std::max(y, zeroY)));
                // A white underlay lets patterned brushes show on white rather than over the grid
                // lines.
                p.fillRect(bar, QBrush(Qt::white));
                p.fillRect(bar, QBrush(s.color, s.brush));
                p.setPen(QPen(s.color.darker(130), penWidth * 0.6));
                p.setBrush(Qt::NoBrush);
                p.drawRect(bar);
            } else {
                p.setPen(QPen(s.color, penWidth * 2));
                if (hasPrevious) p.drawLine(previous, QPointF(x, y));
                p.setBrush(s.color);
                p.drawEllipse(QPointF(x, y), fonts.unit * 0.3, fonts.unit * 0.3);
                previous = QPointF(x, y);
                hasPrevious = true;
            }
            // Whiskers are centred on the bar or point, with caps at most a quarter of the bar
            // width or 0.4 units. They are clipped to the axis range, and a zero spread draws
            // none.
            if (has(s.spread, c) && s.spread[c] > 0)
                paintWhisker(p, x, std::min(barWidth * 0.25, fonts.unit * 0.4),
                             yOf(plot, ticks, std::max(ticks.min, s.values[c] - s.spread[c])),
                             yOf(plot, ticks, std::min(ticks.max, s.values[c] + s.spread[c])),
                             QPen(kAxisColor, penWidth));
            if (d.valueLabels) {
                p.setFont(fonts.body);
                p.setPen(kTextColor);
                // With no decimals set, the value is rounded to one decimal and tickText drops
                // trailing zeros: 72.46 shows 72.5 and 70.04 shows 70.
                const QString text = d.labelDecimals >= 0 ? QString::number(s.values[c], 'f', d.labelDecimals)
                                                          : tickText(std::round(s.values[c] * 10) / 10);
                // The label box is at least the bar's width and sits just above the value's y.
                const qreal w = std::max(barWidth, fm.horizontalAdvance(text));
                p.drawText(QRectF(x - w / 2, y - fm.height() * 1.05, w, fm.height()), Qt::AlignCenter, text);
            }
        }
    }

    // The reference lines are drawn after the series, so the dashes stay visible across the bars.
    if (d.reference) {
        const Series& r = *d.reference;
        p.setPen(QPen(kReferenceColor, penWidth * 1.6, Qt::DashLine));
        for (std::size_t c = 0; c < categories; ++c) {
            if (!has(r.values, c)) continue;
            const qreal x0 = plot.left() + group * static_cast<qreal>(c) + group * 0.04;
            const qreal y = yOf(plot, ticks, r.values[c]);
            p.drawLine(QPointF(x0, y), QPointF(x0 + group * 0.92, y));
        }
    }

    p.setFont(fonts.body);
    p.setPen(kTextColor);
    for (std::size_t c = 0; c < categories; ++c) {
        const QString& text = d.categories[static_cast<qsizetype>(c)];
        if (slanted) {
            p.save();
            // Each slanted label turns -45 degrees about a point just below its group's centre and
            // is drawn ending at that point, so it runs down to the left. It is elided to the
            // length the reserved height allows.
            p.translate(plot.left() + group * (static_cast<qreal>(c) + 0.5) + fm.height() * 0.3,
                        plot.bottom() + fm.height() * 0.3);
            p.rotate(-45);
            const QString shown = fm.elidedText(text, Qt::ElideRight, (categoryHeight - fm.height()) / 0.72);
            p.drawText(QPointF(-fm.horizontalAdvance(shown), fm.ascent() / 2), shown);
            p.restore();
            continue;
        }
        // Unslanted labels wrap within their group's width and start just under the plot.
        const QRectF label(plot.left() + group * static_cast<qreal>(c), plot.bottom() + fm.height() * 0.15, group,
                           categoryHeight);
        p.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    // The category title sits below the space reserved for the labels.
    paintCategoryTitle(p, plot, plot.bottom() + categoryHeight, fonts, d.categoryTitle);
    p.restore();
}

}  // namespace qvox::reports::charts
