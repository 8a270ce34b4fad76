/*
 * Paints the panel's colour, a raised edge and, when set, the caption; setColor repaints only on a
 * change, setCaption every time.
 */
#include "window/components/panel.h"

#include <QPainter>

#include "window/components/look.h"

namespace qvox::window::components {

TPanel::TPanel(QWidget* parent) : QWidget(parent) {
    // The fill covers every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanel::setColor(const QColor& c) {
    changeLook(*this, color_, c);
}

void TPanel::setCaption(const QString& caption, Qt::Alignment horizontal) {
    caption_ = caption;
    alignment_ = horizontal;
    update();
}

void TPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color_);
    style::drawRaisedEdge(p, rect());
    if (!caption_.isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        // The one-pixel inset keeps the text off the edge.
        p.drawText(rect().adjusted(1, 1, -1, -1), int(alignment_ | Qt::AlignVCenter) | Qt::TextSingleLine, caption_);
    }
}

}  // namespace qvox::window::components
