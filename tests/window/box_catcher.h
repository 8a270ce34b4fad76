// Catches the modal error box: records what it shows, runs a hook while it is
// open and presses its OK button a set time later.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace qvox::testing {

// Holds what the latest box caught showed; count tells how many distinct boxes have opened.
struct BoxSeen {
    int count = 0;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;
};

// Polls every 5 ms for an active modal message box. The call that opens such a box blocks, so the
// catcher must exist before that call is made.
class BoxCatcher : public QObject {
public:
    explicit BoxCatcher(int holdMs = 0, std::function<void()> onOpen = {}, std::function<void()> onClose = {})
        : holdMs_(holdMs), onOpen_(std::move(onOpen)), onClose_(std::move(onClose)) {
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, this, [this] { check(); });
        poll_.start();
    }

    const BoxSeen& seen() const noexcept { return seen_; }

private:
    void check() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // current_ stops a box that is already handled from being counted again on later polls,
        // until its close timer clears it.
        if (!box || box == current_) return;
        current_ = box;
        ++seen_.count;
        seen_.title = box->windowTitle();
        seen_.text = box->text();
        seen_.icon = box->icon();
        seen_.buttonCount = static_cast<int>(box->buttons().size());
        if (onOpen_) onOpen_();
        // The box is the timer's context object, so the close never runs on a box that is already
        // gone. A box without an OK button is rejected instead.
        QTimer::singleShot(holdMs_, box, [this, box] {
            if (onClose_) onClose_();
            current_ = nullptr;
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
            else box->reject();
        });
    }

    int holdMs_;
    std::function<void()> onOpen_;
    std::function<void()> onClose_;
    QTimer poll_;
    QMessageBox* current_ = nullptr;
    BoxSeen seen_;
};

}  // namespace qvox::testing
