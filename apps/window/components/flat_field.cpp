/*
 * Lets QLineEdit paint the frameless field first, then draws the flat border over its edge.
 */
#include "window/components/flat_field.h"

#include <QPainter>

#include "window/components/style.h"

namespace qvox::window::components {

FlatField::FlatField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
}

void FlatField::paintEvent(QPaintEvent* e) {
    QLineEdit::paintEvent(e);
    QPainter p(this);
    style::drawFlatBorder(p, rect());
}

}  // namespace qvox::window::components
