// Time from a YES click to the next word painted: a real window, a real click
// on YES, then the event loop runs until the word box has been painted and
// the window flushed. Runs a whole test in a temporary working directory.
//   yes_latency            (prints median, 95th percentile and maximum in ms)
#include <QApplication>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/word_list.h"
#include "tests/support/bytes.h"
#include "tests/support/word_file.h"
#include "tests/support/work_dir.h"
#include "window/main_window.h"

namespace {

class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted = true;
        return false;
    }
};

QWidget* control(const QWidget& form, const char* name) {
    QWidget* w = form.findChild<QWidget*>(QLatin1String(name));
    if (!w) qFatal("no control %s", name);
    return w;
}

}  // namespace

int main(int argc, char* argv[]) {
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    qvox::testing::ScopedWorkDir dir;
    qvox::testing::writeBytes(qvox::kWordFilePath, qvox::testing::numberedWordFile(120));

    qvox::window::TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) qFatal("window not exposed");
    QTest::mouseClick(control(form, "idok"), Qt::LeftButton);
    QTest::mouseClick(control(form, "nextwd"), Qt::LeftButton);
    QTest::qWait(200);

    PaintWatch watch;
    control(form, "tword")->installEventFilter(&watch);
    QWidget* yes = control(form, "YES");
    std::vector<double> ms;
    for (int i = 0; i < 119; ++i) {
        watch.painted = false;
        const auto t0 = std::chrono::steady_clock::now();
        QTest::mouseClick(yes, Qt::LeftButton);
        while (!watch.painted) QCoreApplication::processEvents(QEventLoop::AllEvents);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("YES click to next word painted over %zu answers (%s): median %.2f ms, p95 %.2f ms, max %.2f ms\n",
                ms.size(), qPrintable(QGuiApplication::platformName()), ms[ms.size() / 2], ms[ms.size() * 95 / 100],
                ms.back());
    return 0;
}
