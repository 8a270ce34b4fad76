// The symbol codes: every code the window draws has a picture and a cell,
// the cells give the layout's sizes, and each picture is drawn inside its
// own cell, centred and large enough to read.
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "window/components/symbol_codes.h"
#include "window/components/symbol_painter.h"

using namespace qvox;
using namespace qvox::window;
using namespace qvox::window::components;

namespace {

// The box around every pixel that is not white.
QRect inkBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
    return box;
}

QImage drawn(std::string_view codes, int height, const QSize& canvas, const QRect& box, bool centred) {
    QImage image(canvas, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    symbols::drawCaption(p, box, codes, height, Qt::black, centred);
    return image;
}

}  // namespace

class SymbolsTest : public QObject {
    Q_OBJECT
private slots:
    void everyCodeHasAPicture();
    void cellsGiveTheLayoutSizes_data();
    void cellsGiveTheLayoutSizes();
    void pictureFillsItsCellCentred_data();
    void pictureFillsItsCellCentred();
    void neighboursDoNotTouch();
    void centredInAButton();
};

void SymbolsTest::everyCodeHasAPicture() {
    QCOMPARE(symbols::faceFamily(), QStringLiteral("Symbola"));
    for (const symbols::Metrics& m : symbols::kTable)
        QVERIFY2(symbols::hasPicture(m.code), qPrintable(QString::number(static_cast<unsigned char>(m.code), 16)));
    QVERIFY(!symbols::hasPicture('A'));
    // A code without a picture of ours shows as the replacement character.
    const std::string codes{symbols::kRibbonDownLeft, 'A'};
    QCOMPARE(symbols::toQString(codes), QStringLiteral("\u2BB0\uFFFD"));
    QCOMPARE(symbols::kRing.size(), std::size_t{4});
}

void SymbolsTest::cellsGiveTheLayoutSizes_data() {
    QTest::addColumn<QByteArray>("codes");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("size");
    // The layout's stored sizes of the labels that size themselves.
    QTest::newRow("Label7") << QByteArray(3, symbols::kUpArrow) << 27 << QSize(69, 30);
    QTest::newRow("Label8") << QByteArray(3, symbols::kDownArrow) << 27 << QSize(69, 30);
    QTest::newRow("Label10") << QByteArray(1, symbols::kUpDownArrow) << 19 << QSize(16, 21);
    QTest::newRow("phase at start") << QByteArray(1, symbols::kRibbonDownLeft) << 48 << QSize(44, 53);
    QTest::newRow("a code without a cell") << QByteArray("A") << 27 << QSize(0, 30);
}

void SymbolsTest::cellsGiveTheLayoutSizes() {
    QFETCH(QByteArray, codes);
    QFETCH(int, height);
    QFETCH(QSize, size);
    QCOMPARE(symbols::captionSize(codes.toStdString(), height), size);
}

void SymbolsTest::pictureFillsItsCellCentred_data() {
    QTest::addColumn<char>("code");
    QTest::addColumn<int>("height");
    for (const symbols::Metrics& m : symbols::kTable)
        for (int height : {16, 27, 48})
            QTest::newRow(
                qPrintable(QStringLiteral("%1 at %2").arg(static_cast<unsigned char>(m.code), 0, 16).arg(height)))
                << m.code << height;
}

void SymbolsTest::pictureFillsItsCellCentred() {
    QFETCH(char, code);
    QFETCH(int, height);
    const QSize cell = symbols::cellSize(code, height);
    const QRect box(QPoint(10, 10), cell);
    const QRect ink = inkBox(drawn(std::string_view(&code, 1), height, cell + QSize(20, 20), box, false));
    QVERIFY(box.adjusted(-1, -1, 1, 1).contains(ink));
    // Large enough to read: it reaches across most of the cell one way.
    QVERIFY(ink.width() >= cell.width() * 3 / 4 || ink.height() >= cell.height() * 3 / 4);
    QVERIFY(qAbs(ink.center().x() - box.center().x()) <= 1);
    QVERIFY(qAbs(ink.center().y() - box.center().y()) <= 1);
}

void SymbolsTest::neighboursDoNotTouch() {
    const std::string arrows(3, symbols::kUpArrow);
    const QSize size = symbols::captionSize(arrows, 27);
    const QImage image = drawn(arrows, 27, size, QRect(QPoint(0, 0), size), false);
    const int cell = symbols::cellSize(symbols::kUpArrow, 27).width();
    for (int border : {cell, 2 * cell}) {
        int ink = 0;
        for (int y = 0; y < image.height(); ++y) ink += image.pixel(border, y) != qRgb(255, 255, 255);
        QCOMPARE(ink, 0);
    }
}

void SymbolsTest::centredInAButton() {
    const char code = symbols::kRibbonDownLeft;
    const QRect button(0, 0, 75, 22);
    const QRect ink = inkBox(drawn(std::string_view(&code, 1), 16, button.size(), button, true));
    QVERIFY(qAbs(ink.center().x() - button.center().x()) <= 1);
    QVERIFY(qAbs(ink.center().y() - button.center().y()) <= 1);
    // The issue this guards: the start button's picture was 10 x 12.
    QVERIFY(ink.height() >= 14);
}

QTEST_MAIN(SymbolsTest)
#include "symbols_test.moc"
