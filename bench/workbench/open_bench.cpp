// Times the results window as a teacher meets it:
//   open_bench open FILE          from the process start to the table shown
//                                 with the file's records, and the peak RSS
//   open_bench append FILE [N]    N times: append one record with the
//                                 engine's own append and wait until its row
//                                 is painted (newest first, as on a live view)
// Prints one line of figures; workbench_bench.sh runs it.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/results_file.h"
#include "engine/scoring.h"
#include "workbench/class_table.h"
#include "reports/score_texts.h"
#include "workbench/main_window.h"
#include "workbench/results_model.h"

namespace {

// Milliseconds since the process started, from the kernel's start time.
double sinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string field;
    for (int i = 0; i < 22 && stat >> field; ++i) {}
    const double startSeconds = std::stod(field) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    std::ifstream uptime("/proc/uptime");
    double up = 0;
    uptime >> up;
    return (up - startSeconds) * 1000.0;
}

long peakRssKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Calls done() once the widget has been painted after arm().
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* w) { w->installEventFilter(this); }
    void arm(std::function<void()> done) { done_ = std::move(done); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && done_) {
            auto done = std::move(done_);
            done_ = nullptr;
            QTimer::singleShot(0, done);  // after this paint has finished
        }
        return false;
    }

private:
    std::function<void()> done_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: open_bench open|append FILE [N]\n");
        return 2;
    }
    const double mainMs = sinceProcessStart();
    const std::string mode = argv[1];
    const QString file = QString::fromLocal8Bit(argv[2]);
    const int appends = argc > 3 ? std::atoi(argv[3]) : 20;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setOrganizationName(QStringLiteral("Q_Vox bench"));
    qvox::workbench::MainWindow window;
    window.show();
    QTableView* view = window.classTable()->view();
    PaintWatch watch(view->viewport());
    std::vector<double> latencies;
    int round = 0;
    QElapsedTimer clock;

    std::function<void()> appendOne = [&] {
        const std::string record =
            qvox::recordForCounts("Live Taker " + std::to_string(round), "English 10K", {1, 18, 15, 10, 6, 2});
        clock.start();
        const int before = window.model().rowCount();
        QObject::connect(&window.model(), &QAbstractItemModel::rowsInserted, &window, [&, before] {
            if (window.model().rowCount() <= before) return;
            QObject::disconnect(&window.model(), &QAbstractItemModel::rowsInserted, &window, nullptr);
            watch.arm([&] {
                latencies.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
                if (++round < appends) QTimer::singleShot(50, appendOne);
                else QApplication::quit();
            });
        });
        qvox::appendResultLine(file.toStdString(), record);
    };

    double openMs = 0, loadedMs = 0;
    QObject::connect(&window, &qvox::workbench::MainWindow::loaded, &window, [&] {
        loadedMs = sinceProcessStart();
        watch.arm([&] {
            if (mode == "open") {
                std::printf("records %zu shown_ms %.0f peak_rss_kb %ld (main at %.0f, reading from %.0f to %.0f ms)\n",
                            window.model().store().size(), sinceProcessStart(), peakRssKb(), mainMs, openMs, loadedMs);
                QApplication::quit();
                return;
            }
            // Newest first, so that each new row lands in view.
            view->sortByColumn(static_cast<int>(qvox::workbench::Column::Line), Qt::DescendingOrder);
            QTimer::singleShot(200, appendOne);
        });
        view->viewport()->update();
    });
    openMs = sinceProcessStart();
    window.openFiles({file});
    const int status = QApplication::exec();
    if (mode == "append" && !latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        std::printf("appends %zu median_ms %.1f max_ms %.1f\n", latencies.size(), latencies[latencies.size() / 2],
                    latencies.back());
    }
    return status;
}
