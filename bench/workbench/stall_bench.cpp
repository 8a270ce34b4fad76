// How long the results window's thread stops answering while it opens a
// large file, sorts by each column and filters, measured as a user feels it:
// a 10 ms timer beats on the window's thread, and the longest gap between
// two beats, less the 10 ms, is the stall.
//   stall_bench FILE [COLUMN...]     (columns by number; all when none given)
// Prints one line per step: the longest stall and the time until the step's
// result is on show (the table open, sorted, or filtered).
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "workbench/class_table.h"
#include "reports/score_texts.h"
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

// Runs the event loop until done() holds, then a further 50 ms so that the
// paint of the result is counted too.
void waitFor(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: stall_bench FILE [COLUMN...]\n");
        return 2;
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setOrganizationName(QStringLiteral("Q_Vox bench"));
    qvox::workbench::MainWindow window;
    window.resize(1200, 700);
    window.show();
    QCoreApplication::processEvents();
    auto& model = window.model();
    Heartbeat beat;
    QElapsedTimer clock;

    auto report = [&](const char* step, double ms) {
        std::printf("%-22s stall_ms %7.1f  shown_ms %8.1f\n", step, beat.worstStallMs(), ms);
        std::fflush(stdout);
    };

    beat.restart();
    clock.start();
    bool loaded = false;
    QObject::connect(&window, &qvox::workbench::MainWindow::loaded, [&] { loaded = true; });
    window.openFiles({QString::fromLocal8Bit(argv[1])});
    waitFor([&] { return loaded; });
    report("open", static_cast<double>(clock.nsecsElapsed()) / 1e6 - 50);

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
    QTableView* view = window.classTable()->view();
    for (const int column : columns) {
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            beat.restart();
            clock.start();
            view->sortByColumn(column, order);
            waitFor([&] { return !model.sorting() && model.sortColumn() == column && model.sortOrder() == order; });
            const QString header = qvox::workbench::columnInfo(static_cast<qvox::workbench::Column>(column)).header;
            const QByteArray step = (QStringLiteral("sort ") + header + (order == Qt::AscendingOrder ? " up" : " down")).toUtf8();
            report(step.constData(), static_cast<double>(clock.nsecsElapsed()) / 1e6 - 50);
        }
    }

    auto* filter = window.findChild<QLineEdit*>(QStringLiteral("identityFilter"));
    beat.restart();
    clock.start();
    // Typed as a person types: a key every 120 ms, then the pause that applies it.
    for (const QString& text : {QStringLiteral("f"), QStringLiteral("fi"), QStringLiteral("fis"), QStringLiteral("fisc")}) {
        filter->setText(text);
        QElapsedTimer key;
        key.start();
        while (key.elapsed() < 120) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    waitFor([&] { return model.identityFilter() == QStringLiteral("fisc") && !model.sorting(); });
    report("filter typed", static_cast<double>(clock.nsecsElapsed()) / 1e6 - 50);
    return 0;
}
