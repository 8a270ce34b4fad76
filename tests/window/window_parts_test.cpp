// The window's own parts apart from its controls: the response clock, the
// wait cursor and the centring with the window manager's frame.
#include <QPushButton>
#include <QtTest>

#include "window/busy_cursor.h"
#include "window/components/label.h"
#include "window/frame_centring.h"
#include "window/response_clock.h"

using namespace qvox;
using namespace qvox::window;
using namespace qvox::window::components;
using namespace std::chrono_literals;

namespace {

// A clock that moves only when told to. It starts ten hours after the
// monotonic clock's zero, far from the small stamps of synthetic events.
struct FakeClock {
    ResponseClock::TimePoint now{std::chrono::hours(10)};
    ResponseClock::Now source() {
        return [this] { return now; };
    }
};

}  // namespace

class WindowPartsTest : public QObject {
    Q_OBJECT
private slots:
    void responseRunsFromFirstPaintToPress();
    void responseNeedsPaintThenPress();
    void responseOfTheAnsweringButtonOnly();
    void failedAnswerKeepsTheItemsPaint();
    void paintInAnUpdateCountsOnceOnScreen();
    void responseClockWatchesTheRealControls();
    void pressTimeFromTheEventsStamp_data();
    void pressTimeFromTheEventsStamp();
    void busyCursorComesAndGoesOnce();
    void centredPosition_data();
    void centredPosition();
    void frameFromExtents_data();
    void frameFromExtents();
};

void WindowPartsTest::responseRunsFromFirstPaintToPress() {
    FakeClock clock;
    ResponseClock rt(clock.source());
    QObject yes;
    rt.wordPainted();  // the old word, or the emptied box: not an item
    clock.now += 100ms;
    rt.itemShown();
    clock.now += 7ms;
    rt.wordPainted();
    clock.now += 300ms;
    rt.wordPainted();  // a later paint of the same item moves nothing
    clock.now += 512500us;
    rt.pressed(yes);
    clock.now += 90ms;  // the release that makes the click counts for nothing
    QCOMPARE(rt.answered(yes), std::optional<double>(812.5));
}

void WindowPartsTest::responseNeedsPaintThenPress() {
    FakeClock clock;
    ResponseClock rt(clock.source());
    QObject yes;
    // Pressed before the item was ever painted.
    rt.itemShown();
    clock.now += 5ms;
    rt.pressed(yes);
    clock.now += 1ms;
    rt.wordPainted();
    QCOMPARE(rt.answered(yes), std::nullopt);
    // Painted, but the click came without a press (made in code).
    rt.itemShown();
    rt.wordPainted();
    QCOMPARE(rt.answered(yes), std::nullopt);
    // A press is used once: a second answer needs a press of its own.
    rt.itemShown();
    rt.wordPainted();
    clock.now += 40ms;
    rt.pressed(yes);
    QCOMPARE(rt.answered(yes), std::optional<double>(40));
    QCOMPARE(rt.answered(yes), std::nullopt);
}

void WindowPartsTest::responseOfTheAnsweringButtonOnly() {
    FakeClock clock;
    ResponseClock rt(clock.source());
    QObject yes, no;
    rt.itemShown();
    rt.wordPainted();
    clock.now += 200ms;
    rt.pressed(yes);  // pressed, then dragged off: no click
    clock.now += 300ms;
    rt.pressed(no);
    clock.now += 100ms;
    rt.pressed(no);  // the latest press on the button is the one that clicked
    QCOMPARE(rt.answered(no), std::optional<double>(600));
}

void WindowPartsTest::failedAnswerKeepsTheItemsPaint() {
    FakeClock clock;
    ResponseClock rt(clock.source());
    QObject yes, no;
    rt.itemShown();
    rt.wordPainted();
    clock.now += 250ms;
    rt.pressed(yes);
    QCOMPARE(rt.answered(yes), std::optional<double>(250));
    // The yes failed and the item stays; the box's paints do not restart it.
    rt.wordPainted();
    clock.now += 750ms;
    rt.pressed(no);
    QCOMPARE(rt.answered(no), std::optional<double>(1000));
}

void WindowPartsTest::paintInAnUpdateCountsOnceOnScreen() {
    FakeClock clock;
    ResponseClock rt(clock.source());
    QObject no;
    rt.itemShown();
    rt.updateStarting();
    clock.now += 2ms;
    rt.wordPainted();
    clock.now += 3ms;  // the rest of the window, and the copy to the screen
    rt.updateDone();
    clock.now += 95ms;
    rt.updateStarting();  // a later update shows nothing new
    rt.updateDone();
    rt.pressed(no);
    QCOMPARE(rt.answered(no), std::optional<double>(95));
}

void WindowPartsTest::responseClockWatchesTheRealControls() {
    FakeClock clock;
    ResponseClock rt(clock.source());
    QWidget host;
    auto* word = new TLabel(&host);
    auto* yes = new QPushButton(&host);
    yes->move(0, 50);
    rt.watchWord(*word);
    rt.watchAnswer(*yes);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    rt.itemShown();
    clock.now += 3ms;
    word->repaint();
    clock.now += 20ms;
    QTest::mousePress(yes, Qt::LeftButton);
    clock.now += 50ms;
    QTest::mouseRelease(yes, Qt::LeftButton);
    QCOMPARE(rt.answered(*yes), std::optional<double>(20));

    // The item stays on show (say the answer failed). Other buttons and
    // keys are no press; Space down is, and a held key's repeats are not.
    clock.now += 10ms;  // 80 ms after the paint
    QTest::mousePress(yes, Qt::RightButton);
    QTest::keyPress(yes, Qt::Key_A);
    QCOMPARE(rt.answered(*yes), std::nullopt);
    QTest::keyPress(yes, Qt::Key_Space);
    clock.now += 10ms;
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(yes, &repeat);
    QTest::keyRelease(yes, Qt::Key_Space);
    QCOMPARE(rt.answered(*yes), std::optional<double>(80));
    QTest::keyPress(yes, Qt::Key_Return);
    QCOMPARE(rt.answered(*yes), std::optional<double>(90));
}

void WindowPartsTest::pressTimeFromTheEventsStamp_data() {
    QTest::addColumn<qint64>("handledUs");  // on the monotonic clock
    QTest::addColumn<quint64>("eventMs");
    QTest::addColumn<qint64>("pressUs");
    const qint64 t = 4350633768;  // 4350633.768 ms after the clock's zero
    QTest::newRow("handled 4 ms late") << t + 4000 << quint64(4350633) << qint64(4350633500);
    QTest::newRow("handled late in the stamp's ms") << t << quint64(4350633) << qint64(4350633500);
    QTest::newRow("handled early in the stamp's ms") << qint64(4350633300) << quint64(4350633) << qint64(4350633300);
    QTest::newRow("handled early in the next ms") << qint64(4350634100) << quint64(4350633) << qint64(4350633500);
    QTest::newRow("a second late still counts") << t + 999000 << quint64(4350633) << qint64(4350633500);
    QTest::newRow("more than a second: another clock") << t + 1001000 << quint64(4350633) << t + 1001000;
    QTest::newRow("a stamp after the handling") << t << quint64(4350640) << t;
    QTest::newRow("synthetic stamp") << t << quint64(0) << t;
    // X time is 32 bits: 4350633 + 2^32 ms on the clock reads as 4350633.
    QTest::newRow("X time wrapped") << t + 4294967296000 + 2000 << quint64(4350633) << t + 4294967296000 - 268;
}

void WindowPartsTest::pressTimeFromTheEventsStamp() {
    QFETCH(qint64, handledUs);
    QFETCH(quint64, eventMs);
    QFETCH(qint64, pressUs);
    const ResponseClock::TimePoint handled{std::chrono::microseconds(handledUs)};
    QCOMPARE(
        std::chrono::duration_cast<std::chrono::microseconds>(pressTime(handled, eventMs).time_since_epoch()).count(),
        pressUs);
}

void WindowPartsTest::busyCursorComesAndGoesOnce() {
    QVERIFY(!QGuiApplication::overrideCursor());
    {
        BusyCursor busy;
        busy.begin();
        busy.begin();  // a finish retried within one answer: still one cursor
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        busy.end();
        QVERIFY(!QGuiApplication::overrideCursor());
        busy.begin();
    }
    // The end of the scope takes it down, as when the finish fails.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void WindowPartsTest::centredPosition_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("corner");
    QTest::newRow("no frame") << QRect(0, 0, 1024, 768) << QSize(646, 384) << QPoint(189, 192);
    QTest::newRow("title bar of 20") << QRect(0, 0, 1024, 768) << QSize(648, 406) << QPoint(188, 181);
    QTest::newRow("odd space rounds down") << QRect(0, 0, 1025, 769) << QSize(646, 384) << QPoint(189, 192);
    QTest::newRow("second screen") << QRect(1024, 0, 1280, 1024) << QSize(648, 406) << QPoint(1340, 309);
    QTest::newRow("larger than the screen") << QRect(0, 0, 640, 400) << QSize(648, 406) << QPoint(0, 0);
}

void WindowPartsTest::centredPosition() {
    QFETCH(QRect, screen);
    QFETCH(QSize, frame);
    QFETCH(QPoint, corner);
    QCOMPARE(qvox::window::centredPosition(screen, frame), corner);
}

void WindowPartsTest::frameFromExtents_data() {
    QTest::addColumn<QList<quint32>>("extents");  // left, right, top, bottom
    QTest::addColumn<QMargins>("frame");          // null: not a frame
    QTest::newRow("openbox") << QList<quint32>{1, 1, 20, 1} << QMargins(1, 20, 1, 1);
    QTest::newRow("title bar only") << QList<quint32>{0, 0, 24, 0} << QMargins(0, 24, 0, 0);
    QTest::newRow("not framed yet") << QList<quint32>{0, 0, 0, 0} << QMargins();
    QTest::newRow("negative") << QList<quint32>{0xFFFFFFFF, 1, 20, 1} << QMargins();
    QTest::newRow("too short") << QList<quint32>{1, 1, 20} << QMargins();
    QTest::newRow("none") << QList<quint32>{} << QMargins();
}

void WindowPartsTest::frameFromExtents() {
    QFETCH(QList<quint32>, extents);
    QFETCH(QMargins, frame);
    const std::optional<QMargins> read = qvox::window::frameFromExtents(extents.constData(), std::size_t(extents.size()));
    QCOMPARE(read.value_or(QMargins()), frame);
    QCOMPARE(read.has_value(), !frame.isNull());
}

QTEST_MAIN(WindowPartsTest)
#include "window_parts_test.moc"
