// Time from a YES click to the next word painted: a real window, a real click
// on YES, then the event loop runs until the word box has been painted and
// the window flushed. Runs a whole test in a temporary working directory.
//   yes_latency            (prints median, 95th percentile and maximum in ms)
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "main_window.h"

namespace {

class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted = true;
        return false;
    }
};

void writeWordFile() {
    QDir().mkpath(QStringLiteral("q_vox_res"));
    QFile f(QStringLiteral("q_vox_res/english10k.txt"));
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write the word file");
    for (int n = 1; n <= 120; ++n) {
        QByteArray line;
        for (int level : {1, 2, 3, 4, 5, 0}) line += QByteArray::number(level).append("word").append(QByteArray::number(n)).leftJustified(15, ' ');
        f.write(line + "\r\n");
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    writeWordFile();

    qvox::TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) qFatal("window not exposed");
    QTest::mouseClick(form.idok, Qt::LeftButton);
    QTest::mouseClick(form.nextwd, Qt::LeftButton);
    QTest::qWait(200);

    PaintWatch watch;
    form.tword->installEventFilter(&watch);
    std::vector<double> ms;
    for (int i = 0; i < 119; ++i) {
        watch.painted = false;
        const auto t0 = std::chrono::steady_clock::now();
        QTest::mouseClick(form.YES, Qt::LeftButton);
        while (!watch.painted) QCoreApplication::processEvents(QEventLoop::AllEvents);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("YES click to next word painted over %zu answers (%s): median %.2f ms, p95 %.2f ms, max %.2f ms\n",
                ms.size(), qPrintable(QGuiApplication::platformName()), ms[ms.size() / 2],
                ms[ms.size() * 95 / 100], ms.back());
    return 0;
}
