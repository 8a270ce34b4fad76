// When the control that holds the keyboard focus is disabled or hidden, the
// focus goes to the window itself and no control holds it; Qt would pass it on
// to the next control instead. Every change of Enabled or Visible to false
// that the window makes goes through these.
#pragma once

#include <QWidget>

namespace qvox::window::components::focus {

// Gives the focus to the window when w or a control inside it holds it.
void releaseFrom(QWidget& w);

void disable(QWidget& w);
void hide(QWidget& w);

}  // namespace qvox::window::components::focus
