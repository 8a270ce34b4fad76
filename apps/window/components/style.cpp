/*
 * Builds the window's fonts and draws its edges through one helper that lines a rectangle's outer
 * pixels in two colours.
 */
#include "window/components/style.h"

#include <QPainter>

namespace qvox::window::components::style {
namespace {

// The second colour is drawn last, so it takes the top-right and bottom-left corners.
void drawEdge(QPainter& p, const QRect& r, QRgb topLeft, QRgb bottomRight) {
    p.setPen(QColor(topLeft));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(QColor(bottomRight));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

QFont textFont(int height, bool bold) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(height);
    f.setBold(bold);
    return f;
}

QFont windowFont() {
    return textFont(11);
}

void drawRaisedEdge(QPainter& painter, const QRect& r) {
    drawEdge(painter, r, kHighlight, kShadow);
}

void drawLoweredEdge(QPainter& painter, const QRect& r) {
    drawEdge(painter, r, kShadow, kHighlight);
}

void drawSunkenEdge(QPainter& painter, const QRect& r) {
    drawEdge(painter, r, kShadow, kHighlight);
    // The inner ring is inset one pixel, giving a two-pixel border.
    drawEdge(painter, r.adjusted(1, 1, -1, -1), kDarkShadow, kLight);
}

void drawFlatBorder(QPainter& painter, const QRect& r) {
    painter.setPen(QColor(kShadow));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle one pixel larger than given, so the shrink keeps the
    // border inside r.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
}

}  // namespace qvox::window::components::style
