// A control's look is set once by the layout and sometimes again by the
// window; each change repaints the control, and only a change does.
#pragma once

#include <QWidget>
#include <utility>

namespace qvox::window::components {

template <class T>
void changeLook(QWidget& control, T& look, T value) {
    if (look == value) return;
    look = std::move(value);
    control.update();
}

}  // namespace qvox::window::components
