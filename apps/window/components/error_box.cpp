#include "window/components/error_box.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <algorithm>

#include "window/components/qt_text.h"

namespace qvox::window::components {

QString applicationTitle(const QString& executablePath) {
    QString name = executablePath;
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    name = name.mid(slash + 1);
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString applicationTitle() {
    return applicationTitle(QCoreApplication::applicationFilePath());
}

QString errorBoxText(const std::string& message) {
    QString text = toQString(message);
    if (!message.empty() && static_cast<unsigned char>(message.back()) > 0x2E) text.append(u'.');
    return text;
}

void showErrorBox(QWidget* parent, const std::string& message) {
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    QMessageBox box(QMessageBox::Critical, applicationTitle(), errorBoxText(message), QMessageBox::Ok,
                    parent ? parent->window() : nullptr);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // The taker goes on where the failure left off: the window that was active
    // is active again and the focus is back where it was (on the window
    // itself when no control had it), so the keyboard works at once.
    const QPointer<QWidget> active = QApplication::activeWindow();
    const QPointer<QWidget> focused = active ? active->focusWidget() : nullptr;
    box.exec();
    if (!active) return;
    active->activateWindow();
    QApplication::setActiveWindow(active);
    if (focused && focused->isEnabled() && focused->isVisible()) focused->setFocus(Qt::OtherFocusReason);
    else active->setFocus(Qt::OtherFocusReason);
}

}  // namespace qvox::window::components
