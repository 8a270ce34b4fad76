// Response times: from the end of the paint that first showed an item to the
// press (mouse button down, or Space or Enter down) that answered it, on a
// monotonic clock. The clock is started by itemShown() and stamped by the
// word box's next paint; each answer button's latest press is kept until its
// click answers the item.
#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;

namespace qvox {

class TLabel;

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
    // A press on an answer button that may become its click.
    void pressed(const QObject& button);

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
    std::optional<TimePoint> shownAt_;
    std::vector<Press> presses_;
};

}  // namespace qvox
