/*
 * Maps series numbers to a fixed cycle of colours, builds the three chart fonts from one size
 * unit, and formats tick numbers compactly.
 */
#include "reports/charts/chart_style.h"

#include <array>
#include <cmath>

namespace qvox::reports::charts {

QColor seriesColor(int n) {
    // Yellow is left out: it vanishes on white paper and projector screens.
    static const std::array<QColor, 6> colors{QColor(0, 114, 178),   QColor(230, 159, 0), QColor(0, 158, 115),
                                              QColor(204, 121, 167), QColor(213, 94, 0),  QColor(86, 180, 233)};
    const auto size = static_cast<int>(colors.size());
    // The double modulo keeps negative n in range: -1 gives the sixth colour and 6 gives the
    // first.
    return colors[static_cast<std::size_t>(((n % size) + size) % size)];
}

ChartFonts::ChartFonts(qreal u, const QString& family) : unit(u) {
    if (!family.isEmpty()) body.setFamily(family);
    // The body size is the unit rounded, never below 1 pixel. The axis font is the body in bold,
    // and the title is bold at 1.3 times the unit.
    body.setPixelSize(std::max(1, static_cast<int>(std::lround(u))));
    axis = body;
    axis.setBold(true);
    title = body;
    title.setPixelSize(std::max(1, static_cast<int>(std::lround(u * 1.3))));
    title.setBold(true);
}

QString tickText(double value) {
    if (std::abs(value) < 1e-9) return QStringLiteral("0");
    // Three decimals, then trailing zeros and a bare point are cut: 2.500 shows 2.5 and 3.000
    // shows 3.
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

}  // namespace qvox::reports::charts
