// A click made in code: runs the button's click handlers at once and to their
// end, whether the button is shown or hidden, enabled or disabled, and
// without moving the focus or changing the button's look. QAbstractButton's
// own click() does nothing for a disabled button, so we emit the signal.
#pragma once

#include <QAbstractButton>

namespace qvox::window::components {

inline void clickInCode(QAbstractButton& button) {
    emit button.clicked(button.isChecked());
}

}  // namespace qvox::window::components
