/*
 * Paints a step button with a raised edge, or a lowered one while held, and a small filled
 * triangle; auto-repeat resends clicks while it is held.
 */
#include "window/components/spin_button.h"

#include <QPainter>

#include "window/components/style.h"

namespace qvox::window::components {

SpinButton::SpinButton(bool up, QWidget* parent) : QAbstractButton(parent), up_(up) {
    setFocusPolicy(Qt::NoFocus);
    setAutoRepeat(true);
    setCursor(Qt::ArrowCursor);
}

void SpinButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, QColor(style::kSilver));
    const bool down = isDown();
    if (down) style::drawLoweredEdge(p, r);
    else style::drawRaisedEdge(p, r);
    const QPoint c = r.center() + (down ? QPoint(1, 1) : QPoint());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(isEnabled() ? style::kBlack : style::kShadow));
    // For up, dy is -1: the 7-pixel base sits one pixel below the centre and the tip two above, so
    // the triangle points up.
    const int dy = up_ ? -1 : 1;
    p.drawPolygon(
        QPolygon({QPoint(c.x() - 3, c.y() - dy), QPoint(c.x() + 3, c.y() - dy), QPoint(c.x(), c.y() + 2 * dy)}));
}

}  // namespace qvox::window::components
