/*
 * Draws a choice field that takes no typing, and picks items through a QMenu that is refilled each
 * time it opens. The items live in items_ and the choice in index_, -1 for none. setCurrentIndex
 * turns any out-of-range number into -1, and every change repaints. A left press opens the menu;
 * Up and Down step the choice.
 */
#include "window/components/combo_box.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "window/components/style.h"

namespace qvox::window::components {

TComboBox::TComboBox(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills every pixel before drawing, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TComboBox::addItem(const QString& text) {
    items_.append(text);
    update();
}

void TComboBox::setCurrentIndex(int index) {
    index_ = index >= 0 && index < count() ? index : -1;
    update();
}

QString TComboBox::currentText() const {
    return index_ >= 0 ? items_[index_] : QString();
}

void TComboBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    // The arrow button is a square as tall as the field's inside: at a height of 21 it is 17 wide
    // and starts at width() - 19.
    const int arrowWidth = height() - 4;
    const QRect button(width() - arrowWidth - 2, 2, arrowWidth, height() - 4);
    p.fillRect(button, pal.color(QPalette::Button));
    style::drawRaisedEdge(p, button);
    const QPoint c = button.center();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(isEnabled() ? style::kBlack : style::kShadow));
    p.drawPolygon(QPolygon({QPoint(c.x() - 3, c.y() - 1), QPoint(c.x() + 4, c.y() - 1), QPoint(c.x(), c.y() + 3)}));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.setFont(font());
    p.drawText(rect().adjusted(3, 0, -arrowWidth - 4, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               currentText());
    // The focus mark uses the text pen and surrounds the text area only.
    if (hasFocus()) p.drawRect(rect().adjusted(1, 1, -arrowWidth - 4, -2));
    style::drawFlatBorder(p, rect());
}

void TComboBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) popup();
}

void TComboBox::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    // From no choice (-1), both Up and Down choose item 0; at either end the choice stays where it
    // is.
    case Qt::Key_Up: setCurrentIndex(std::max(0, index_ - 1)); break;
    case Qt::Key_Down: setCurrentIndex(std::min(count() - 1, index_ + 1)); break;
    default: QWidget::keyPressEvent(e);
    }
}

void TComboBox::popup() {
    // Built on first use only: the list is seldom opened.
    if (!menu_) menu_ = new QMenu(this);
    // Refilling on each opening keeps the menu in step with items added since.
    menu_->clear();
    for (int i = 0; i < count(); ++i) {
        QAction* a = menu_->addAction(items_[i]);
        connect(a, &QAction::triggered, this, [this, i] { setCurrentIndex(i); });
    }
    menu_->setMinimumWidth(width());
    // Opens below the field's bottom-left corner, at least as wide as the field.
    menu_->popup(mapToGlobal(QPoint(0, height())));
}

}  // namespace qvox::window::components
