/*
 * Draws a lowered edge through the shared style helper, leaves the inside unpainted and lets mouse
 * events through.
 */
#include "window/components/bevel.h"

#include <QPainter>

#include "window/components/style.h"

namespace qvox {

TBevel::TBevel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    style::drawLoweredEdge(p, rect());
}

}  // namespace qvox
