/*
 * Measures how long after an item's word appears on screen an answer button is pressed. Paints of
 * the word label and the window's update brackets set the show time. An event filter on each
 * answer button records press times. answered() turns the matching press into milliseconds and
 * then clears every press.
 */
#include "window/response_clock.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "window/components/label.h"

namespace qvox::window {

// The subtraction is done in 32 bits, so a wrapped X time still gives the gap. For example,
// handled at 10005 ms with a stamp of 10002 ms gives before 3 and a result of 10002.5 ms. A stamp
// later than the handling underflows past 1000 and keeps the handling time.
std::chrono::steady_clock::time_point pressTime(std::chrono::steady_clock::time_point handled, std::uint64_t eventMs) {
    using namespace std::chrono;
    const auto handledMs = duration_cast<milliseconds>(handled.time_since_epoch()).count();
    const std::uint32_t before = static_cast<std::uint32_t>(handledMs) - static_cast<std::uint32_t>(eventMs);
    if (before > 1000) return handled;
    const steady_clock::time_point stamped{milliseconds(handledMs - before) + microseconds(500)};
    return std::min(handled, stamped);
}

ResponseClock::ResponseClock(Now now) : now_(std::move(now)) {}

void ResponseClock::watchWord(TLabel& word) {
    connect(&word, &TLabel::painted, this, &ResponseClock::wordPainted);
}

void ResponseClock::watchAnswer(QAbstractButton& button) {
    button.installEventFilter(this);
}

void ResponseClock::itemShown() {
    awaitingPaint_ = true;
    paintedInUpdate_ = false;
    shownAt_.reset();
}

void ResponseClock::wordPainted() {
    // Only the first paint after itemShown stamps the show; later repaints of the same word leave
    // shownAt_ alone.
    if (!awaitingPaint_) return;
    awaitingPaint_ = false;
    if (inUpdate_) paintedInUpdate_ = true;
    else shownAt_ = now_();
}

void ResponseClock::updateStarting() {
    inUpdate_ = true;
}

void ResponseClock::updateDone() {
    inUpdate_ = false;
    if (!paintedInUpdate_) return;
    paintedInUpdate_ = false;
    shownAt_ = now_();
}

// Keeps one entry per button, so a newer press replaces that button's older one.
void ResponseClock::pressed(const QObject& button, std::optional<std::uint64_t> eventMs) {
    const TimePoint handled = now_();
    const TimePoint at = eventMs ? pressTime(handled, *eventMs) : handled;
    auto it = std::find_if(presses_.begin(), presses_.end(), [&](const Press& p) { return p.button == &button; });
    if (it == presses_.end()) presses_.push_back({&button, at});
    else it->at = at;
}

std::optional<double> ResponseClock::answered(const QObject& button) {
    std::optional<double> ms;
    auto it = std::find_if(presses_.begin(), presses_.end(), [&](const Press& p) { return p.button == &button; });
    // A press stamped before the show time gives no response time rather than a negative one.
    if (shownAt_ && it != presses_.end() && it->at >= *shownAt_)
        ms = std::chrono::duration<double, std::milli>(it->at - *shownAt_).count();
    presses_.clear();
    return ms;
}

bool ResponseClock::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            pressed(*watched, static_cast<QMouseEvent*>(e)->timestamp());
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(e);
        const bool presses = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // A key held down repeats; its first press is the one that counts.
        if (presses && !key->isAutoRepeat()) pressed(*watched, key->timestamp());
        break;
    }
    default: break;
    }
    // Returning false lets the buttons still receive every event, so a press can go on to become
    // their click.
    return false;
}

}  // namespace qvox::window
