/*
 * Paints a focusable box that takes no typing: the base colour, a sunken edge and, while focused,
 * a rectangle inside it.
 */
#include "window/components/memo.h"

#include <QPainter>

#include "window/components/style.h"

namespace qvox::window::components {

TMemo::TMemo(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMemo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    style::drawSunkenEdge(p, rect());
    if (hasFocus()) {
        p.setPen(palette().color(QPalette::Text));
        // The two-pixel inset clears both rings of the sunken edge.
        p.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

}  // namespace qvox::window::components
