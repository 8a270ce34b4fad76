// A chart of values by category: grouped bars (or lines, for many series),
// each with an optional spread, over a reference drawn as a line inside a
// shaded band. The profile of takers against the class mean is one.
// Painting needs only Qt Gui, so the reports draw the same chart on paper.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "reports/charts/chart_style.h"

namespace qvox::reports::charts {

struct Series {
    QString name;
    QColor color;
    std::vector<double> values;  // one per category; NaN leaves a gap
    std::vector<double> spread;  // empty, or one half-width per category
    Qt::BrushStyle brush = Qt::SolidPattern;
};

struct BarChartData {
    enum class Kind {
        Bars,
        Lines
    };
    QString title;
    QString valueTitle;
    QString categoryTitle;
    QStringList categories;
    std::vector<Series> series;
    std::optional<Series> reference;
    // The value axis covers at least this range; values beyond widen it.
    double minValue = 0;
    double maxValue = 100;
    Kind kind = Kind::Bars;
    bool valueLabels = false;  // the value on each bar
    int labelDecimals = -1;    // its decimals; -1: up to one, trailing zeros left off
    QString emptyText;         // shown when there is nothing to draw
    int legendRowsAtLeast = 0;  // charts side by side: room for the fullest legend
};

// How many rows the chart's legend takes in a chart `width` wide.
int legendRows(const BarChartData& data, const ChartFonts& fonts, qreal width);

void paintBarChart(QPainter& p, const QRectF& area, const BarChartData& data, const ChartFonts& fonts);

}  // namespace qvox::reports::charts
