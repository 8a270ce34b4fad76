// How long the results window's thread stops answering while it opens a
// large file, sorts by each column and takes a typed filter, measured as a
// user feels it: a 10 ms timer beats on the window's thread, and the longest
// gap between two beats, less the 10 ms, is the stall.
//   stall_bench FILE [COLUMN...]     (columns by number; all when none given)
// Everything goes through the window's own widgets: the header's sort
// indicator (what a click on it sets), keys typed into the filter one at a
// time, the retakes box. Prints one line per step: the longest stall, the
// time until the step's result is painted (the table open, sorted,
// filtered), and at the end the peak memory. Before anything is opened and
// after the last step the window idles for a second: the stall of those
// steps is the machine's own (other programs, the scheduler), the yardstick
// for the others.
#include <sys/resource.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "reports/score_texts.h"
#include "workbench/class_page.h"
#include "workbench/class_table.h"
#include "workbench/main_window.h"
#include "workbench/results_model.h"

namespace {

class Heartbeat : public QObject {
public:
    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kBeatMs);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            worst_ = std::max(worst_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    void restart() {
        last_ = clock_.nsecsElapsed();
        worst_ = 0;
    }
    // The longest stall since restart(), in milliseconds, counting the gap
    // still open now.
    double worstStallMs() const {
        const qint64 open = clock_.nsecsElapsed() - last_;
        return std::max<double>(0, static_cast<double>(std::max(worst_, open)) / 1e6 - kBeatMs);
    }

private:
    static constexpr int kBeatMs = 10;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
};

// Counts the paints of a widget.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Runs the event loop (sleeping between events; the heartbeat wakes it)
// for at least ms milliseconds.
void idle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

long peakRssKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: stall_bench FILE [COLUMN...]\n");
        return 2;
    }
    std::vector<int> columns;
    for (int a = 2; a < argc; ++a) {
        const int column = std::atoi(argv[a]);
        if (column < 0 || column >= qvox::workbench::kColumnCount) {
            std::fprintf(stderr, "stall_bench: no column %s (0 to %d)\n", argv[a], qvox::workbench::kColumnCount - 1);
            return 2;
        }
        columns.push_back(column);
    }
    if (columns.empty())
        for (int c = 0; c < qvox::workbench::kColumnCount; ++c) columns.push_back(c);

    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setOrganizationName(QStringLiteral("Q_Vox bench"));
    qvox::workbench::MainWindow window;
    window.resize(1200, 700);
    window.show();
    idle(200);
    auto& model = window.model();
    QTableView* view = window.classTable()->view();
    PaintCount painted(view->viewport());
    PaintCount classPainted(window.classPage());
    Heartbeat beat;
    QElapsedTimer clock;

    // Runs the event loop until done() holds and the table has been painted
    // after that; reports the step's longest stall and the time until that paint.
    // A step is done when the view knows every row too (a large table is
    // told of its rows a million at a time).
    auto step = [&](const QString& name, const std::function<bool()>& done, PaintCount* watched = nullptr,
                    QWidget* shown = nullptr) {
        if (!watched) {
            watched = &painted;
            shown = view->viewport();
        }
        while (!done() || static_cast<std::size_t>(model.rowCount()) != model.visibleRecords().size())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const int before = watched->paints;
        shown->update();
        while (watched->paints == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double shownMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        idle(50);  // whatever follows the paint stalls this step too
        std::printf("%-24s stall_ms %7.1f  shown_ms %8.1f\n", name.toUtf8().constData(), beat.worstStallMs(), shownMs);
        std::fflush(stdout);
    };
    auto start = [&] {
        beat.restart();
        clock.start();
    };

    start();
    idle(1000);
    step(QStringLiteral("idle before"), [] { return true; });

    start();
    bool loaded = false;
    QObject::connect(&window, &qvox::workbench::MainWindow::loaded, [&] { loaded = true; });
    window.openFiles({QString::fromLocal8Bit(argv[1])});
    // Open: the file read, the table reset and its first rows painted.
    step(QStringLiteral("open"), [&] { return loaded && !model.sorting(); });

    QHeaderView* header = view->horizontalHeader();
    for (const int column : columns) {
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            start();
            header->setSortIndicator(column, order);  // as a click on the header does
            const QString name = qvox::workbench::columnInfo(static_cast<qvox::workbench::Column>(column)).header;
            step(QStringLiteral("sort %1 %2").arg(name, order == Qt::AscendingOrder ? "up" : "down"),
                 [&] { return !model.sorting() && model.sortColumn() == column && model.sortOrder() == order; });
        }
    }

    // A filter typed as a person types, a key every 150 ms, then the pause
    // that applies it; then cleared with the line's own shortcut.
    QLineEdit* filter = window.classTable()->filter();
    filter->setFocus();
    start();
    const QString typed = QStringLiteral("fisc");
    for (const QChar c : typed) {
        QTest::keyClick(filter, c.toLatin1());
        idle(150);
    }
    step(QStringLiteral("filter typed"),
         [&] { return model.identityFilter() == typed && !model.sorting(); });
    start();
    filter->selectAll();
    QTest::keyClick(filter, Qt::Key_Backspace);
    step(QStringLiteral("filter cleared"), [&] { return model.identityFilter().isEmpty() && !model.sorting(); });

    // Retakes: each taker's latest attempt only, then all again.
    QComboBox* attempts = window.classTable()->attemptFilter();
    for (const int choice : {2, 0}) {
        start();
        attempts->setCurrentIndex(choice);
        step(choice == 2 ? QStringLiteral("latest attempts") : QStringLiteral("all attempts"),
             [&] { return !model.sorting(); });
    }

    // The class view's statistics and histogram, drawn when its tab is chosen.
    start();
    window.tabs()->setCurrentIndex(2);
    step(QStringLiteral("class view"), [] { return true; }, &classPainted, window.classPage());
    window.tabs()->setCurrentIndex(0);
    idle(100);

    // The same file opened again: the records on show make way for the new.
    start();
    loaded = false;
    window.openFiles({QString::fromLocal8Bit(argv[1])});
    step(QStringLiteral("open again"), [&] { return loaded && !model.sorting(); });

    start();
    idle(1000);
    step(QStringLiteral("idle after"), [] { return true; });
    std::printf("records %zu peak_rss_kb %ld\n", model.store().size(), peakRssKb());
    return 0;
}
