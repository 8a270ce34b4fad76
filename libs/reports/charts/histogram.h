// A histogram of counts in equal bins along a value axis, with marker lines
// (the mean, one SD either side) named in the legend.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <vector>

#include "reports/charts/chart_style.h"

namespace qvox::reports::charts {

struct Marker {
    QString name;
    double value = 0;
    QColor color;
    Qt::PenStyle style = Qt::SolidLine;
};

struct HistogramData {
    QString title;
    QString valueTitle;  // along the bottom
    QString countTitle;  // up the side
    double start = 0;    // bin i covers [start + i * binWidth, start + (i + 1) * binWidth)
    double binWidth = 1;
    std::vector<long long> counts;
    // The count axis reaches at least this high, so that histograms drawn
    // side by side share one scale.
    long long countAtLeast = 0;
    std::vector<Marker> markers;
    QColor color;
    QString emptyText;
};

// Equal bins of width binWidth from lo (rounded down to a bin edge) to hi.
HistogramData binValues(const std::vector<double>& values, double binWidth);

void paintHistogram(QPainter& p, const QRectF& area, const HistogramData& data, const ChartFonts& fonts);

}  // namespace qvox::reports::charts
