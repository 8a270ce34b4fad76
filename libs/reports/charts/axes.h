// The parts every chart shares: round tick steps, the value axis with its
// grid, the title, and a legend that wraps across the chart's width.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <vector>

#include "reports/charts/chart_style.h"

namespace qvox::reports::charts {

struct Ticks {
    double min = 0;
    double max = 1;
    double step = 1;
    std::vector<double> values;
};

// Ticks of a round step (1, 2 or 5 times a power of ten) covering lo..hi
// with about `target` intervals; integerOnly keeps the step at least 1.
Ticks niceTicks(double lo, double hi, int target = 5, bool integerOnly = false);

struct LegendEntry {
    QString name;
    QColor color;
    enum class Mark {
        Box,
        Line,
        Band
    } mark = Mark::Box;
    Qt::PenStyle style = Qt::DashLine;  // of a Line mark
};

// Lays out the title and the legend at the top of `area`, returns what is
// left below them; the legend takes at least rowsAtLeast rows.
QRectF paintHeader(QPainter& p, const QRectF& area, const ChartFonts& fonts, const QString& title,
                   const std::vector<LegendEntry>& legend, int rowsAtLeast = 0);
// How many rows the legend takes in a chart `width` wide.
int legendRowCount(const ChartFonts& fonts, qreal width, const std::vector<LegendEntry>& legend);

// The vertical axis: horizontal grid lines at the ticks, tick labels left of
// `plot` and the rotated axis title left of those. Returns the space it needs
// on the left when called with paint = false.
qreal valueAxisWidth(const ChartFonts& fonts, const Ticks& ticks, const QString& title);
void paintValueAxis(QPainter& p, const QRectF& plot, const ChartFonts& fonts, const Ticks& ticks, const QString& title);

// The y coordinate of value within plot for the ticks' range.
inline qreal yOf(const QRectF& plot, const Ticks& t, double value) {
    return plot.bottom() - (value - t.min) / (t.max - t.min) * plot.height();
}

// The horizontal axis title, centred under plot at the given y.
void paintCategoryTitle(QPainter& p, const QRectF& plot, qreal y, const ChartFonts& fonts, const QString& title);

}  // namespace qvox::reports::charts
