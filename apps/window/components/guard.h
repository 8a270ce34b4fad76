// Failures never cross Qt's event loop: every handler runs inside guarded(),
// which shows the failure in the modal error box and returns, so the event
// that failed counts as handled and the loop goes on.
#pragma once

#include <exception>
#include <string>

#include "window/components/error_box.h"

class QWidget;

namespace qvox::window::components {

template <class Step>
void guarded(QWidget* parent, Step&& step) noexcept {
    // The box is shown outside the catch blocks so that the exception object
    // is gone before a nested event loop runs.
    std::string message;
    try {
        step();
        return;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Unknown failure";
    }
    try {
        showErrorBox(parent, message);
    } catch (...) {
        // Nothing left to report with; the loop must go on regardless.
    }
}

}  // namespace qvox::window::components
