/*
 * Paints the stored pixmap unscaled at 0,0; setPicture stores a new one and asks for a repaint.
 */
#include "window/components/image.h"

#include <QPainter>

namespace qvox::window::components {

void TImage::setPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

void TImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, picture_);
}

}  // namespace qvox::window::components
