// The error box: its title, its text and the modal box itself.
#pragma once

#include <QString>
#include <string>

class QWidget;

namespace qvox::window::components {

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

}  // namespace qvox::window::components
