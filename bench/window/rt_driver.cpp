// Takes a whole test in a running q_vox as a taker with a stopwatch would:
// it watches the word box on the X display, and once the server has the new
// word's pixels it waits a scripted interval and presses YES or NO.
//   rt_driver TITLE
// Prints one line per item: "<position> <scripted ms> <measured ms>", where
// measured is the time from the word box's damage, as the driver saw it, to
// the press it sent, on the monotonic clock.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Client-area positions of the layout's controls.
const XRectangle kWordBox = {48, 144, 377, 41};
constexpr int kStartX = 413, kStartY = 91;
constexpr int kNextX = 240, kNextY = 232;
constexpr int kYesX = 108, kNoX = 368, kAnswerY = 232;

Window findWindow(Display* d, Window w, const char* title) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool same = std::strcmp(name, title) == 0;
        XFree(name);
        if (same) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) found = findWindow(d, children[i], title);
        if (children) XFree(children);
    }
    return found;
}

struct Driver {
    Display* d;
    Window window;
    int damageEvent;
    int originX = 0, originY = 0;

    // The pointer goes to the button ahead of the press, as a hand does;
    // the hover's repaint is then long done when the press comes.
    void moveTo(int x, int y) {
        XTestFakeMotionEvent(d, -1, originX + x, originY + y, CurrentTime);
        XFlush(d);
    }
    void press() {
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XFlush(d);
    }
    void release() {
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
    }
    void click(int x, int y) {
        moveTo(x, y);
        press();
        release();
    }

    // Reads events until `until`; returns when the word box was first
    // damaged, if it was.
    std::optional<Clock::time_point> wordDamage(Clock::time_point until) {
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        for (;;) {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type != damageEvent + XDamageNotify) continue;
                const XRectangle& a = reinterpret_cast<XDamageNotifyEvent&>(e).area;
                const bool inBox = a.x < kWordBox.x + kWordBox.width && a.x + a.width > kWordBox.x &&
                                   a.y < kWordBox.y + kWordBox.height && a.y + a.height > kWordBox.y;
                if (inBox) return Clock::now();
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return std::nullopt;
            poll(&fd, 1, static_cast<int>(left));
        }
    }

    // An absolute sleep on the monotonic clock: it wakes within microseconds
    // and leaves the processor to the program under test meanwhile.
    static void waitUntil(Clock::time_point t) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
        const timespec until{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {}
    }
};

// Scripted intervals from 150 to 1500 ms in a fixed, shuffled order.
int interval(int position) {
    static const int kSteps[] = {150, 1500, 230, 900, 400, 1200, 650, 180, 1050, 300, 520, 800};
    return kSteps[(position * 7) % std::size(kSteps)];
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rt_driver TITLE\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    int damageEvent = 0, damageError = 0, xtest = 0, major = 0, minor = 0;
    if (!d || !XDamageQueryExtension(d, &damageEvent, &damageError) ||
        !XTestQueryExtension(d, &xtest, &xtest, &major, &minor)) {
        std::fprintf(stderr, "no display with DAMAGE and XTEST\n");
        return 2;
    }
    Window window = 0;
    for (int tries = 0; tries < 100 && !window; ++tries) {
        window = findWindow(d, DefaultRootWindow(d), argv[1]);
        if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!window) {
        std::fprintf(stderr, "no window \"%s\"\n", argv[1]);
        return 2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // mapped and painted
    Driver drv{d, window, damageEvent};
    Window child;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &drv.originX, &drv.originY, &child);
    XDamageCreate(d, window, XDamageReportRawRectangles);
    XSync(d, False);

    drv.click(kStartX, kStartY);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    drv.wordDamage(Clock::now());  // drop what came so far
    drv.click(kNextX, kNextY);
    for (int position = 1; position <= 120; ++position) {
        const std::optional<Clock::time_point> shown = drv.wordDamage(Clock::now() + std::chrono::seconds(5));
        if (!shown) {
            std::fprintf(stderr, "item %d never appeared\n", position);
            return 1;
        }
        const int scripted = interval(position);
        drv.moveTo(position % 2 ? kYesX : kNoX, kAnswerY);
        Driver::waitUntil(*shown + std::chrono::milliseconds(scripted));
        const Clock::time_point pressed = Clock::now();
        drv.press();
        std::printf("%d %d %.3f\n", position, scripted,
                    std::chrono::duration<double, std::milli>(pressed - *shown).count());
        std::fflush(stdout);
        // Hold the button a moment, as a hand does; the click is the release.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        drv.wordDamage(Clock::now());  // the pressed look of the button
        drv.release();
    }
    XCloseDisplay(d);
    return 0;
}
