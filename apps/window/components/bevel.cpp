/*
 * Paints only the lowered edge over the widget's rectangle and leaves the inside unfilled.
 */
#include "window/components/bevel.h"

#include <QPainter>

#include "window/components/style.h"

namespace qvox::window::components {

void TBevel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    style::drawLoweredEdge(p, rect());
}

}  // namespace qvox::window::components
