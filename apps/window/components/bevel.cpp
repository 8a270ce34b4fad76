#include "window/components/bevel.h"

#include <QPainter>

#include "window/components/style.h"

namespace qvox {

void TBevel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    style::drawLoweredEdge(p, rect());
}

}  // namespace qvox
