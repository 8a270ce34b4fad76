// Colours and text sizes shared by every chart, on screen and on paper. The
// colours are the Okabe-Ito set: told apart with the common colour-vision
// deficiencies and still distinct on a washed-out projector.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace qvox::reports::charts {

// The colour of the n-th series (takers, forms), cycling after six.
QColor seriesColor(int n);

inline const QColor kReferenceColor{60, 60, 60};  // the class mean
inline const QColor kSpreadColor{0, 0, 0, 38};    // the band of one SD
inline const QColor kGridColor{215, 215, 215};
inline const QColor kAxisColor{40, 40, 40};
inline const QColor kTextColor{20, 20, 20};

// The family every printed page and its charts are set in; the package
// installs it (fonts-liberation2), so a page looks the same on every machine.
inline QString pageFontFamily() {
    return QStringLiteral("Liberation Sans");
}

// Text sizes follow from one unit, the body text height in the painter's
// device units, so that the same chart reads well in a window, on a
// projector and on an A4 page.
struct ChartFonts {
    explicit ChartFonts(qreal unit, const QString& family = {});
    qreal unit;
    QFont body;   // tick labels, legend
    QFont title;  // chart title
    QFont axis;   // axis titles
};

// Compact number text for tick labels: no trailing zeros.
QString tickText(double value);

}  // namespace qvox::reports::charts
