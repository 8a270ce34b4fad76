// Response times: from the end of the paint that first showed an item to the
// press (mouse button down, or Space or Enter down) that answered it, on a
// monotonic clock. The clock is started by itemShown() and stamped by the
// word box's next paint; when that paint is part of the window's update, the
// stamp waits until the update has put the window on screen. Each answer
// button's latest press is kept until its click answers the item.
#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;

namespace qvox::window::components {
class TLabel;
}  // namespace qvox::window::components

namespace qvox::window {

using components::TLabel;

// When a press happened, from when it was handled and its input event's
// timestamp. An X server stamps input events in whole milliseconds of the
// same monotonic clock (steady_clock is CLOCK_MONOTONIC), and the program
// handles an event a little after the press: more than a millisecond later
// on a busy machine. A stamp from the last second before the handling is
// taken, as the middle of its millisecond, when it is earlier than the
// handling; any other stamp (a server on another clock, a synthetic event)
// leaves the handling time. X time is 32 bits and wraps.
std::chrono::steady_clock::time_point pressTime(std::chrono::steady_clock::time_point handled, std::uint64_t eventMs);

class ResponseClock : public QObject {
    Q_OBJECT
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Now = std::function<TimePoint()>;

    explicit ResponseClock(Now now = &std::chrono::steady_clock::now);

    // The word box whose paints show the items, and the buttons that answer.
    void watchWord(TLabel& word);
    void watchAnswer(QAbstractButton& button);

    // A new item's word has been set; the next paint of the word box shows it.
    void itemShown();
    // The word box has just been painted.
    void wordPainted();
    // The window is about to paint what has changed and put it on screen,
    // and has done so.
    void updateStarting();
    void updateDone();
    // A press on an answer button that may become its click; eventMs is the
    // input event's own timestamp, where it has one (see pressTime).
    void pressed(const QObject& button, std::optional<std::uint64_t> eventMs = std::nullopt);

    // The response time in milliseconds of the answer that button's click
    // gives to the item on show. Empty when no paint has shown the item yet,
    // or when no press on the button came after that paint (a click made in
    // code, or a press that came before the item was on screen). Forgets
    // every press, so a later answer needs a press of its own.
    std::optional<double> answered(const QObject& button);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Press {
        const QObject* button;
        TimePoint at;
    };

    Now now_;
    bool awaitingPaint_ = false;
    bool inUpdate_ = false;
    bool paintedInUpdate_ = false;
    std::optional<TimePoint> shownAt_;
    std::vector<Press> presses_;
};

}  // namespace qvox::window
