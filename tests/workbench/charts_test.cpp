// The charts' arithmetic: round ticks that cover the data, and bins that
// hold every value once.
#include <QImage>
#include <QPainter>
#include <QtTest>
#include <numeric>

#include "reports/charts/axes.h"
#include "reports/charts/bar_chart.h"
#include "reports/charts/histogram.h"

using namespace qvox::reports::charts;

class ChartsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a data range and the expected round min, max and step; an empty range such as
    // 5..5 widens to 5..6 with step 0.2.
    void ticksAreRoundAndCoverTheRange_data() {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<bool>("integers");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("step");
        QTest::newRow("percent") << 0.0 << 100.0 << false << 0.0 << 100.0 << 20.0;
        QTest::newRow("over 100") << 0.0 << 125.0 << false << 0.0 << 150.0 << 50.0;
        QTest::newRow("negative") << -7.0 << 3.0 << false << -8.0 << 4.0 << 2.0;
        QTest::newRow("one taker") << 0.0 << 1.0 << true << 0.0 << 1.0 << 1.0;
        QTest::newRow("empty range") << 5.0 << 5.0 << false << 5.0 << 6.0 << 0.2;
        QTest::newRow("milliseconds") << 0.0 << 1234.0 << false << 0.0 << 1500.0 << 500.0;
    }
    void ticksAreRoundAndCoverTheRange() {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(bool, integers);
        // The ticks must cover [lo, hi]: -7..3 becomes -8..4 in steps of 2.
        const Ticks t = niceTicks(lo, hi, 5, integers);
        QTEST(t.min, "min");
        QTEST(t.max, "max");
        QTEST(t.step, "step");
        // The first tick equals min exactly; the last is compared within 1e-9 because stepping can
        // drift.
        QCOMPARE(t.values.front(), t.min);
        QVERIFY(std::abs(t.values.back() - t.max) < 1e-9);
    }

    // With width 250, 0 and 249 share bin 0, 250 opens bin 1, 1850 lands in bin 7 and 5000 needs
    // bin 20, giving 21 bins.
    void binsHoldEveryValueOnce() {
        const HistogramData h = binValues({0, 249, 250, 1850, 5000, 5000}, 250);
        QCOMPARE(h.start, 0.0);
        QCOMPARE(h.counts.size(), std::size_t{21});
        QCOMPARE(h.counts[0], 2LL);
        QCOMPARE(h.counts[1], 1LL);
        QCOMPARE(h.counts[7], 1LL);
        QCOMPARE(h.counts[20], 2LL);
        // The counts add up to the six values, so none is lost or counted twice.
        QCOMPARE(std::accumulate(h.counts.begin(), h.counts.end(), 0LL), 6LL);
        // No values give no bins.
        QVERIFY(binValues({}, 250).counts.empty());
    }

    void barsStandWhereTheirValuesSay() {
        // A bar of 50 beside one of 100 on a 0..100 axis reaches half its height.
        BarChartData d;
        d.categories = {"6k"};
        d.series.push_back({"half", Qt::red, {50.0}, {}, Qt::SolidPattern});
        d.series.push_back({"full", Qt::blue, {100.0}, {}, Qt::SolidPattern});
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        paintBarChart(p, QRectF(0, 0, 400, 300), d, ChartFonts(12));
        p.end();
        // The tallest run of the colour in any column: the bar, not its legend swatch.
        auto extent = [&](QColor color) {
            std::pair<int, int> best{-1, -1};
            for (int x = 0; x < image.width(); ++x) {
                int y = image.height() - 1;
                while (y >= 0 && image.pixelColor(x, y) != color) --y;
                const int bottom = y;
                while (y >= 0 && image.pixelColor(x, y) == color) --y;
                // bottom >= 0 means the colour appeared in this column.
                if (bottom >= 0 && bottom - y > best.second - best.first) best = {y + 1, bottom};
            }
            return best;
        };
        const auto [halfTop, halfBottom] = extent(Qt::red);
        const auto [fullTop, fullBottom] = extent(Qt::blue);
        // Both bars were found and neither runs into the top row.
        QVERIFY(halfTop > 0 && fullTop > 0);
        // The bars share a baseline within one pixel.
        QVERIFY(std::abs(halfBottom - fullBottom) <= 1);
        // Twice the half bar's height matches the full bar's within 3 pixels, allowing for
        // rounding.
        QVERIFY(std::abs(2 * (halfBottom - halfTop) - (fullBottom - fullTop)) <= 3);
    }
};

QTEST_MAIN(ChartsTest)
#include "charts_test.moc"
