// Failures never cross Qt's event loop: every handler runs inside guarded(),
// which shows the failure in the modal error box and returns, so the event
// that failed counts as handled and the loop goes on.
#pragma once

#include <QString>
#include <exception>
#include <stdexcept>
#include <string>

class QWidget;

namespace qvox {

// The program's title from its executable's path: the name after the last
// separator, cut at its first ".", every character after the first lower-cased.
QString applicationTitle(const QString& executablePath);
// The title of the running executable.
QString applicationTitle();

// The box text: the message, with a "." added when it is not empty and its
// last byte has a code above that of ".".
QString errorBoxText(const std::string& message);

// Shows the modal box with the stop icon, one OK button and the program's
// title, and returns when the taker has closed it.
void showErrorBox(QWidget* parent, const std::string& message);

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

}  // namespace qvox
