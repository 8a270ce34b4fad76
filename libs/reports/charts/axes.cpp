/*
 * Supplies the pieces every chart assembles. niceTicks picks a round tick range. paintHeader draws
 * the title and a wrapped, centred legend, then returns the space left below. The value-axis
 * functions draw grid lines, tick labels and a rotated title to the left of a plot. legendLayout
 * alone decides legend rows, so legendRowCount and paintHeader agree on the count that callers
 * pass back as rowsAtLeast. A caller sizes its plot with valueAxisWidth before calling
 * paintValueAxis, which reuses that width to place the axis title.
 */
#include "reports/charts/axes.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace qvox::reports::charts {

// Takes the first of 1, 2, 5 or 10 times the power of ten below the raw interval that reaches that
// interval, then widens lo..hi outward to whole steps. Example: lo 0, hi 87 and target 5 give raw
// 17.4, magnitude 10, step 20 and ticks 0, 20, … 100. An empty or inverted range becomes one unit
// wide, and a target below 1 counts as 1.
Ticks niceTicks(double lo, double hi, int target, bool integerOnly) {
    Ticks t;
    if (!(hi > lo)) hi = lo + 1;
    const double raw = (hi - lo) / std::max(1, target);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * magnitude;
        if (step >= raw) break;
    }
    // A small step can round to 0, hence the floor of 1: raw 0.2 gives step 0.2, which rounds to 0
    // and becomes 1.
    if (integerOnly) step = std::max(1.0, std::round(step));
    t.step = step;
    // The 1e-9 nudges stop floating-point error from adding a whole step. For example, 0.3 / 0.1
    // comes out just under 3, and without the nudge min would drop a step to 0.2. A hi lying on a
    // step within rounding error likewise stays there.
    t.min = std::floor(lo / step + 1e-9) * step;
    t.max = std::ceil(hi / step - 1e-9) * step;
    if (t.max <= t.min) t.max = t.min + step;
    // The small tolerance keeps the last tick despite error built up by repeated addition. Values
    // within rounding of zero are stored as exactly 0.
    for (double v = t.min; v <= t.max + step * 1e-6; v += step) t.values.push_back(std::abs(v) < step * 1e-9 ? 0 : v);
    return t;
}

namespace {

using LegendRows = std::vector<std::vector<std::pair<const LegendEntry*, qreal>>>;

// The legend's entries in rows as wide as `width`, each entry with its width.
LegendRows legendLayout(const ChartFonts& fonts, qreal width, const std::vector<LegendEntry>& legend) {
    // Each entry's width is its mark, 0.9 units of slack and its measured name, capped at the full
    // width. An entry opens a new row only when the current row already holds something, so an
    // entry too wide for any row still gets a row of its own.
    const QFontMetricsF fm(fonts.body);
    const qreal mark = fonts.unit * 1.6;
    const qreal gap = fonts.unit;
    // Starts with one empty row, so an empty legend yields one row; legendRowCount reports 0 for
    // that case instead.
    LegendRows rows(1);
    qreal rowWidth = 0;
    for (const LegendEntry& e : legend) {
        // Some slack: the painter's device may set the text a little wider than measured here.
        const qreal w = std::min(mark + fonts.unit * 0.9 + fm.horizontalAdvance(e.name), width);
        if (!rows.back().empty() && rowWidth + gap + w > width) {
            rows.emplace_back();
            rowWidth = 0;
        }
        rowWidth += (rows.back().empty() ? 0 : gap) + w;
        rows.back().emplace_back(&e, w);
    }
    return rows;
}

}  // namespace

int legendRowCount(const ChartFonts& fonts, qreal width, const std::vector<LegendEntry>& legend) {
    return legend.empty() ? 0 : static_cast<int>(legendLayout(fonts, width, legend).size());
}

QRectF paintHeader(QPainter& p, const QRectF& area, const ChartFonts& fonts, const QString& title,
                   const std::vector<LegendEntry>& legend, int rowsAtLeast) {
    qreal y = area.top();
    p.setPen(kTextColor);
    // The title is elided to one line at the area's width and pushes the legend down by its height
    // plus 0.4 units.
    if (!title.isEmpty()) {
        p.setFont(fonts.title);
        const QFontMetricsF fm(fonts.title);
        const QRectF box(area.left(), y, area.width(), fm.height());
        p.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, fm.elidedText(title, Qt::ElideRight, area.width()));
        y += fm.height() + fonts.unit * 0.4;
    }
    // Without a legend only the title's space is taken, and rowsAtLeast is ignored.
    if (legend.empty()) return QRectF(area.left(), y, area.width(), area.bottom() - y);

    p.setFont(fonts.body);
    const QFontMetricsF fm(fonts.body);
    const qreal mark = fonts.unit * 1.6;
    const qreal gap = fonts.unit;
    const qreal rowHeight = fm.height() * 1.25;
    // Rows of entries, each row centred.
    const LegendRows rows = legendLayout(fonts, area.width(), legend);
    for (const auto& row : rows) {
        qreal width = 0;
        for (const auto& [e, w] : row) width += w;
        // Every row holds at least one entry, since a new row is only opened to take one, so
        // size() - 1 does not wrap.
        width += gap * static_cast<qreal>(row.size() - 1);
        qreal x = area.left() + (area.width() - width) / 2;
        const qreal mid = y + rowHeight / 2;
        for (const auto& [e, w] : row) {
            const QRectF markBox(x, mid - fonts.unit * 0.45, mark, fonts.unit * 0.9);
            // Line marks use the entry's colour and pen style. Band marks ignore the entry's
            // colour and show the shaded SD band under a dashed reference line, as bar charts draw
            // their reference.
            switch (e->mark) {
            case LegendEntry::Mark::Box: p.fillRect(markBox, e->color); break;
            case LegendEntry::Mark::Line:
                p.setPen(QPen(e->color, std::max<qreal>(1, fonts.unit * 0.18), e->style));
                p.drawLine(QPointF(markBox.left(), mid), QPointF(markBox.right(), mid));
                break;
            case LegendEntry::Mark::Band:
                p.fillRect(markBox, kSpreadColor);
                p.setPen(QPen(kReferenceColor, std::max<qreal>(1, fonts.unit * 0.18), Qt::DashLine));
                p.drawLine(QPointF(markBox.left(), mid), QPointF(markBox.right(), mid));
                break;
            }
            // Reset because the Line and Band cases leave a coloured pen set.
            p.setPen(kTextColor);
            // The text starts 0.4 units after the mark, inside the 0.9-unit slack reserved per
            // entry, and a long name is elided to fit.
            const QRectF textBox(markBox.right() + fonts.unit * 0.4, y, w - mark - fonts.unit * 0.4, rowHeight);
            p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(e->name, Qt::ElideRight, textBox.width()));
            x += w + gap;
        }
        y += rowHeight;
    }
    // Charts side by side keep their plots level, whatever their legends hold.
    if (rowsAtLeast > static_cast<int>(rows.size())) y += rowHeight * (rowsAtLeast - static_cast<int>(rows.size()));
    y += fonts.unit * 0.4;
    return QRectF(area.left(), y, area.width(), area.bottom() - y);
}

qreal valueAxisWidth(const ChartFonts& fonts, const Ticks& ticks, const QString& title) {
    const QFontMetricsF fm(fonts.body);
    qreal widest = 0;
    for (const double v : ticks.values) widest = std::max(widest, fm.horizontalAdvance(tickText(v)));
    // The vertical axis title needs its font height plus half a unit. The tick labels need the
    // widest label plus 0.6 units.
    const qreal titleSpace = title.isEmpty() ? 0 : QFontMetricsF(fonts.axis).height() + fonts.unit * 0.5;
    return titleSpace + widest + fonts.unit * 0.6;
}

void paintValueAxis(QPainter& p, const QRectF& plot, const ChartFonts& fonts, const Ticks& ticks,
                    const QString& title) {
    const QFontMetricsF fm(fonts.body);
    p.setFont(fonts.body);
    for (const double v : ticks.values) {
        const qreal y = yOf(plot, ticks, v);
        p.setPen(QPen(kGridColor, std::max<qreal>(1, fonts.unit * 0.06)));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(kTextColor);
        // The label box ends 0.4 units left of the plot and is one unit wider than its text. The
        // text is right-aligned and vertically centred on its grid line.
        const QRectF label(plot.left() - fonts.unit * 0.4 - fm.horizontalAdvance(tickText(v)) - fonts.unit,
                           y - fm.height() / 2, fm.horizontalAdvance(tickText(v)) + fonts.unit, fm.height());
        p.drawText(label, Qt::AlignRight | Qt::AlignVCenter, tickText(v));
    }
    // The axis lines are drawn after the grid so they lie on top of it.
    p.setPen(QPen(kAxisColor, std::max<qreal>(1, fonts.unit * 0.1)));
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    if (title.isEmpty()) return;
    p.save();
    p.setFont(fonts.axis);
    p.setPen(kTextColor);
    const QFontMetricsF afm(fonts.axis);
    // Rotated -90 degrees, the title reads bottom to top. Translating to the axis area's left edge
    // plus the ascent puts the baseline one ascent inside that area, and the half-advance offset
    // centres the title on the plot's middle. save and restore undo the transform.
    const qreal x = plot.left() - valueAxisWidth(fonts, ticks, title) + afm.ascent();
    p.translate(x, plot.center().y());
    p.rotate(-90);
    const QString text = afm.elidedText(title, Qt::ElideRight, plot.height());
    p.drawText(QPointF(-afm.horizontalAdvance(text) / 2, 0), text);
    p.restore();
}

// Draws nothing for an empty title; otherwise one line, elided to the plot's width.
void paintCategoryTitle(QPainter& p, const QRectF& plot, qreal y, const ChartFonts& fonts, const QString& title) {
    if (title.isEmpty()) return;
    p.setFont(fonts.axis);
    p.setPen(kTextColor);
    const QFontMetricsF fm(fonts.axis);
    p.drawText(QRectF(plot.left(), y, plot.width(), fm.height()), Qt::AlignCenter,
               fm.elidedText(title, Qt::ElideRight, plot.width()));
}

}  // namespace qvox::reports::charts
