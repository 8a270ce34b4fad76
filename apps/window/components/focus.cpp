/*
 * Hands the focus to the top-level window before a control is disabled or hidden, so Qt finds no
 * focus inside it to pass on.
 */
#include "window/components/focus.h"

namespace qvox::window::components::focus {

void releaseFrom(QWidget& w) {
    QWidget* top = w.window();
    QWidget* holder = top->focusWidget();
    if (holder && (holder == &w || w.isAncestorOf(holder))) top->setFocus(Qt::OtherFocusReason);
}

void disable(QWidget& w) {
    releaseFrom(w);
    w.setEnabled(false);
}

void hide(QWidget& w) {
    releaseFrom(w);
    w.setVisible(false);
}

}  // namespace qvox::window::components::focus
