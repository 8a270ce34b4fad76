// Times a GUI program from its launch to its top-level window being mapped on
// the X display, and reads its peak resident memory once it has settled.
//   map_wait TITLE RUNS SETTLE_MS PROGRAM [ARG...]
// Prints one line per run: "<ms to map> <peak RSS kB>".
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

bool titleIs(Display* d, Window w, const char* title) {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool same = std::strcmp(name, title) == 0;
        XFree(name);
        return same;
    }
    return false;
}

long peakRssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: map_wait TITLE RUNS SETTLE_MS PROGRAM [ARG...]\n");
        return 2;
    }
    const char* title = argv[1];
    const int runs = std::atoi(argv[2]);
    const int settleMs = std::atoi(argv[3]);
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);

    for (int r = 0; r < runs; ++r) {
        while (XPending(d)) {
            XEvent skip;
            XNextEvent(d, &skip);
        }
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execv(argv[4], argv + 4);
            _exit(127);
        }
        double ms = -1;
        while (ms < 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && titleIs(d, e.xmap.window, title))
                ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
        const long rss = peakRssKb(pid);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        std::printf("%.1f %ld\n", ms, rss);
        std::fflush(stdout);
    }
    XCloseDisplay(d);
    return 0;
}
