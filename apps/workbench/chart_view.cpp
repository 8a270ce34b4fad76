/*
 * Paints whatever chart was handed to setPainter on a white background, inside a margin scaled by
 * unitFor, with fonts built from the same unit.
 */
#include "workbench/chart_view.h"

#include <QPainter>
#include <algorithm>

namespace qvox::workbench {

ChartView::ChartView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void ChartView::setPainter(Painter painter) {
    painter_ = std::move(painter);
    update();
}

qreal ChartView::unitFor(const QSize& size) {
    // 15 px at a normal window, up to 28 px when maximised on a large screen.
    return std::clamp(std::min(size.width() / 48.0, size.height() / 30.0), 12.0, 28.0);
}

void ChartView::paintEvent(QPaintEvent*) {
    if (!painter_) return;
    QPainter p(this);
    const qreal unit = unitFor(size());
    // The margin is one unit on the left and 0.6 of a unit on the other sides: at unit 15 that is
    // 15 px on the left and 9 px elsewhere.
    const QRectF area = QRectF(rect()).adjusted(unit, unit * 0.6, -unit * 0.6, -unit * 0.6);
    painter_(p, area, reports::charts::ChartFonts(unit, font().family()));
}

}  // namespace qvox::workbench
