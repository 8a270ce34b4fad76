// The layer under the window: text conversion, symbol pictures, the title and
// box-text rules, the guard, the gauge, the spin edit, the identity field and
// the click made in code.
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include "codepage.h"
#include "components/click.h"
#include "components/controls.h"
#include "components/error_box.h"
#include "components/gauge.h"
#include "components/spin_edit.h"
#include "engine/errors.h"
#include "support.h"
#include "symbols.h"

#include <QImage>
#include <QPainter>

using namespace qvox;

class ComponentsTest : public QObject {
    Q_OBJECT
private slots:
    void codepageConvertsBothWays_data();
    void codepageConvertsBothWays();
    void codepageKeepsEveryByte();
    void symbolsHaveTheirPictures();
    void titleFollowsExecutableName_data();
    void titleFollowsExecutableName();
    void boxTextGetsPeriodByRule_data();
    void boxTextGetsPeriodByRule();
    void guardShowsFailureInBox_data();
    void guardShowsFailureInBox();
    void gaugeDrawsProgress_data();
    void gaugeDrawsProgress();
    void spinEditInput_data();
    void spinEditInput();
    void spinEditRefusesComposedLetters();
    void identityFieldHoldsNoLineBreak_data();
    void identityFieldHoldsNoLineBreak();
    void clickInCodeIgnoresHiddenAndDisabled();
};

void ComponentsTest::codepageConvertsBothWays_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("Orla Fenwickham") << QStringLiteral("Orla Fenwickham");
    QTest::newRow("latin-1 half") << QByteArray("caf\xE9 na\xEFve") << QStringLiteral("caf\u00E9 na\u00EFve");
    QTest::newRow("euro and quotes") << QByteArray("\x80 \x93x\x94 \x85") << QStringLiteral("\u20AC \u201Cx\u201D \u2026");
    QTest::newRow("empty") << QByteArray() << QString();
}

void ComponentsTest::codepageConvertsBothWays() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const std::string raw(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    QCOMPARE(codepage::toQString(raw), text);
    QCOMPARE(codepage::fromQString(text), raw);
}

void ComponentsTest::codepageKeepsEveryByte() {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    QCOMPARE(codepage::fromQString(codepage::toQString(all)), all);
    // Outside the code page: Greek, CJK and a character beyond the BMP, each one "?".
    QCOMPARE(codepage::fromQString(QStringLiteral("a\u03A9b\u4E2D") + QString::fromUcs4(U"\U0001F600") + "c"),
             std::string("a?b??c"));
}

void ComponentsTest::symbolsHaveTheirPictures() {
    QCOMPARE(symbols::faceFamily(), QStringLiteral("Symbola"));
    for (unsigned char code : {0x4A, 0x4C, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xC3, 0xC6, 0xC7, 0xCA})
        QVERIFY2(symbols::hasPicture(static_cast<char>(code)), qPrintable(QString::number(code, 16)));
    QVERIFY(!symbols::hasPicture('A'));
    QCOMPARE(symbols::toQString("\xC3\xCA"), QStringLiteral("\u2BB0\u2BB7"));

    // Sizes grow with the height, a line of about 1.1 times it, and a picture
    // is drawn inside its caption's box.
    const QSize small = symbols::captionSize("\x4A", 16), large = symbols::captionSize("\x4A", 32);
    QVERIFY(small.width() > 0 && large.width() > small.width());
    QVERIFY(qAbs(large.height() - 35) <= 1);
    QVERIFY(qAbs(symbols::captionSize("\xF1\xF1\xF1", 27).width() - 3 * symbols::captionSize("\xF1", 27).width()) <= 2);
    QImage img(large + QSize(8, 8), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        symbols::drawCaption(p, QRect(QPoint(4, 4), large), "\x4A", 32, Qt::black, false);
    }
    int inside = 0, outside = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                (QRect(QPoint(3, 3), large + QSize(2, 2)).contains(x, y) ? inside : outside)++;
    QVERIFY(inside > 50);
    QCOMPARE(outside, 0);
}

void ComponentsTest::titleFollowsExecutableName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    // The first character keeps its case.
    QTest::newRow("ours") << "/opt/q/q_vox" << "q_vox";
    QTest::newRow("capital first") << "/opt/q/Q_VOX" << "Q_vox";
    QTest::newRow("upper case, extension") << "C:\\APPS\\QUIZ.EXE" << "Quiz";
    QTest::newRow("first dot cuts") << "vocab.test.exe" << "vocab";
    QTest::newRow("dot in a folder only") << "/a.b/Q_VOX" << "Q_vox";
    QTest::newRow("one letter") << "/bin/x" << "x";
    QTest::newRow("renamed") << "/usr/local/bin/MyTest" << "Mytest";
}

void ComponentsTest::titleFollowsExecutableName() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(applicationTitle(path), title);
}

void ComponentsTest::boxTextGetsPeriodByRule_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("letter") << QByteArray("Cannot open file q_vox_res/english10k.txt")
                            << "Cannot open file q_vox_res/english10k.txt.";
    QTest::newRow("digit") << QByteArray("I/O error 1013") << "I/O error 1013.";
    QTest::newRow("quote") << QByteArray("'x' is not a valid integer value") << "'x' is not a valid integer value.";
    QTest::newRow("slash is above the period") << QByteArray("a/") << "a/.";
    QTest::newRow("period") << QByteArray("Done.") << "Done.";
    QTest::newRow("dash") << QByteArray("a -") << "a -";
    QTest::newRow("blank") << QByteArray("a ") << "a ";
    QTest::newRow("closing parenthesis") << QByteArray("(a)") << "(a)";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("high byte") << QByteArray("caf\xE9") << "caf\u00E9.";
}

void ComponentsTest::boxTextGetsPeriodByRule() {
    QFETCH(QByteArray, message);
    QFETCH(QString, text);
    QCOMPARE(errorBoxText(message.toStdString()), text);
}

void ComponentsTest::guardShowsFailureInBox_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("engine failure") << 0 << "File access denied.";
    QTest::newRow("caller bug") << 1 << "nextWord: only once.";
    QTest::newRow("anything else") << 2 << "Unknown failure.";
}

void ComponentsTest::guardShowsFailureInBox() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    testing::BoxCatcher catcher;
    bool after = false;
    guarded(nullptr, [&] {
        if (kind == 0) throw EInOutError(5);
        if (kind == 1) throw ProgrammingError("nextWord: only once");
        if (kind == 2) throw 42;
        after = true;
    });
    QVERIFY(!after);
    QCOMPARE(catcher.seen().count, 1);
    QCOMPARE(catcher.seen().text, text);
    QCOMPARE(catcher.seen().title, QStringLiteral("components_test"));
    QCOMPARE(catcher.seen().icon, QMessageBox::Critical);
    QCOMPARE(catcher.seen().buttonCount, 1);

    // A step that succeeds shows nothing.
    guarded(nullptr, [&] { after = true; });
    QVERIFY(after);
    QCOMPARE(catcher.seen().count, 1);
}

void ComponentsTest::gaugeDrawsProgress_data() {
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("filledRows");
    // The inner area is 231 rows high; the fill is taken in whole percent.
    QTest::newRow("0 empty") << 0 << 0 << 0;
    QTest::newRow("1 is 5 percent") << 1 << 1 << 11;
    QTest::newRow("10 half") << 10 << 10 << 115;
    QTest::newRow("20 full") << 20 << 20 << 231;
    QTest::newRow("25 as 20") << 25 << 20 << 231;
    QTest::newRow("-3 as 0") << -3 << 0 << 0;
}

void ComponentsTest::gaugeDrawsProgress() {
    QFETCH(int, progress);
    QFETCH(int, stored);
    QFETCH(int, filledRows);
    const QColor navy(0, 0, 128), silver(192, 192, 192);
    TGauge g;
    g.resize(17, 233);
    g.setRange(0, 20);
    g.setBackColor(silver);
    g.setForeColor(navy);
    g.setProgress(progress);
    QCOMPARE(g.Progress(), stored);

    const QImage img = g.grab().toImage();
    QCOMPARE(img.size(), QSize(17, 233));
    for (int y = 0; y < img.height(); ++y) {
        QCOMPARE(QColor(img.pixel(0, y)), QColor(Qt::black));
        QCOMPARE(QColor(img.pixel(16, y)), QColor(Qt::black));
    }
    for (int x = 0; x < img.width(); ++x) {
        QCOMPARE(QColor(img.pixel(x, 0)), QColor(Qt::black));
        QCOMPARE(QColor(img.pixel(x, 232)), QColor(Qt::black));
    }
    // Inside the border: back colour above, fore colour below, across the width.
    for (int y = 1; y <= 231; ++y) {
        const QColor expected = y > 231 - filledRows ? navy : silver;
        QCOMPARE(QColor(img.pixel(1, y)), expected);
        QCOMPARE(QColor(img.pixel(15, y)), expected);
    }
}

// Typing, stepping, pasting and leaving, in a field that starts at "9999"
// with another field beside it to leave to.
void ComponentsTest::spinEditInput_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QTestEventList>("events");
    QTest::addColumn<QString>("paste");
    QTest::addColumn<int>("buttonSteps");  // +n: up button n times, -n: down
    QTest::addColumn<bool>("leave");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("refused");

    auto typed = [](const QString& s) {
        QTestEventList e;
        e.addKeyClicks(s);
        return e;
    };
    auto key = [](Qt::Key k, int times = 1) {
        QTestEventList e;
        for (int i = 0; i < times; ++i) e.addKeyClick(k);
        return e;
    };
    QTest::newRow("12345 limited on leaving") << "" << typed("12345") << "" << 0 << true << "9999" << 9999 << 0;
    QTest::newRow("12345 kept while in the field") << "" << typed("12345") << "" << 0 << false << "12345" << 12345 << 0;
    QTest::newRow("-5 limited to 0") << "" << typed("-5") << "" << 0 << true << "0" << 0 << 0;
    QTest::newRow("+7 in range stays as typed") << "" << typed("+7") << "" << 0 << true << "+7" << 7 << 0;
    QTest::newRow("empty reads 0, left empty") << "" << QTestEventList() << "" << 0 << true << "" << 0 << 0;
    QTest::newRow("decimal separator taken, reads 0") << "" << typed("1.5") << "" << 0 << true << "1.5" << 0 << 0;
    QTest::newRow("letters refused") << "" << typed("1a2b") << "" << 0 << true << "12" << 12 << 2;
    QTest::newRow("blank refused") << "" << typed("1 2") << "" << 0 << false << "12" << 12 << 1;
    QTest::newRow("Enter refused") << "42" << key(Qt::Key_Return) << "" << 0 << false << "42" << 42 << 1;
    QTest::newRow("Backspace taken") << "42" << key(Qt::Key_Backspace) << "" << 0 << false << "4" << 4 << 0;
    QTest::newRow("pasted letters unfiltered") << "" << QTestEventList() << "abc" << 0 << true << "abc" << 0 << 0;
    {
        QTestEventList ctrlV;
        ctrlV.addKeyClick(Qt::Key_V, Qt::ControlModifier);
        QTest::newRow("Ctrl+V pastes unfiltered") << "" << ctrlV << "x1" << 0 << true << "x1x1" << 0 << 0;
    }
    {
        QTestEventList ctrlM;  // a carriage return typed with Ctrl
        ctrlM.addKeyClick(Qt::Key_M, Qt::ControlModifier);
        QTest::newRow("Ctrl+M refused") << "42" << ctrlM << "" << 0 << false << "42" << 42 << 1;
    }
    QTest::newRow("pasted leading blanks read") << "" << QTestEventList() << " 12" << 0 << true << " 12" << 12 << 0;
    QTest::newRow("pasted trailing blank reads 0") << "" << QTestEventList() << "12 " << 0 << true << "12 " << 0 << 0;
    QTest::newRow("Up at 9999 stays") << "9999" << key(Qt::Key_Up) << "" << 0 << false << "9999" << 9999 << 0;
    QTest::newRow("Down at 0 stays") << "0" << key(Qt::Key_Down) << "" << 0 << false << "0" << 0 << 0;
    QTest::newRow("Up on letters gives 1") << "" << key(Qt::Key_Up) << "xyz" << 0 << false << "1" << 1 << 0;
    QTest::newRow("Down steps from the value read") << "+17" << key(Qt::Key_Down, 2) << "" << 0 << false << "15" << 15 << 0;
    QTest::newRow("Up above the range writes 9999") << "12345" << key(Qt::Key_Up) << "" << 0 << false << "9999" << 9999 << 0;
    QTest::newRow("up button") << "5" << QTestEventList() << "" << 3 << false << "8" << 8 << 0;
    QTest::newRow("down button at 0") << "0" << QTestEventList() << "" << -1 << false << "0" << 0 << 0;
}

void ComponentsTest::spinEditInput() {
    QFETCH(QString, start);
    QFETCH(QTestEventList, events);
    QFETCH(QString, paste);
    QFETCH(int, buttonSteps);
    QFETCH(bool, leave);
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(int, refused);

    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* spin = new TSpinEdit;
    auto* other = new QLineEdit;
    layout->addWidget(spin);
    layout->addWidget(other);
    spin->setFixedSize(49, 23);
    spin->setRange(0, 9999);
    host.show();
    QApplication::setActiveWindow(&host);
    QVERIFY(QTest::qWaitForWindowActive(&host));
    spin->setFocus();
    QTRY_VERIFY(spin->hasFocus());
    spin->setText(start);
    spin->end(false);
    int refusals = 0;
    connect(spin, &TSpinEdit::refused, this, [&] { ++refusals; });

    if (!paste.isEmpty()) {
        QGuiApplication::clipboard()->setText(paste);
        spin->paste();
    }
    events.simulate(spin);
    for (int i = 0; i < std::abs(buttonSteps); ++i)
        QTest::mouseClick(buttonSteps > 0 ? spin->upButton() : spin->downButton(), Qt::LeftButton);
    if (leave) {
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
    }
    QCOMPARE(spin->text(), text);
    QCOMPARE(spin->Value(), value);
    QCOMPARE(refusals, refused);
}

void ComponentsTest::spinEditRefusesComposedLetters() {
    // Dead keys and input methods deliver text as a commit, not as key presses.
    TSpinEdit spin;
    spin.setText(QStringLiteral("12"));
    spin.setCursorPosition(2);
    QSignalSpy refused(&spin, &TSpinEdit::refused);
    for (const QString& commit : {QStringLiteral("\u00E9"), QStringLiteral("3")}) {
        QInputMethodEvent event;
        event.setCommitString(commit);
        QApplication::sendEvent(&spin, &event);
    }
    QCOMPARE(spin.text(), QStringLiteral("123"));
    QCOMPARE(refused.count(), 1);
    QVERIFY(!spin.acceptDrops());
}

void ComponentsTest::identityFieldHoldsNoLineBreak_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("set") << 0;
    QTest::newRow("inserted") << 1;
    QTest::newRow("pasted") << 2;
}

void ComponentsTest::identityFieldHoldsNoLineBreak() {
    QFETCH(int, how);
    TEdit id;
    const QString input = QStringLiteral("Ann\r\nLee\rX\nY");
    switch (how) {
    case 0: id.setText(input); break;
    case 1: id.insert(input); break;
    default:
        QGuiApplication::clipboard()->setText(input);
        id.paste();
    }
    // Each CR and each LF becomes one blank.
    QCOMPARE(id.text(), QStringLiteral("Ann  Lee X Y"));
}

void ComponentsTest::clickInCodeIgnoresHiddenAndDisabled() {
    QWidget host;
    auto* focused = new QLineEdit(&host);
    auto* button = new TButton(&host);
    int clicks = 0;
    connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
    host.show();
    QApplication::setActiveWindow(&host);
    QVERIFY(QTest::qWaitForWindowActive(&host));
    focused->setFocus();
    QTRY_VERIFY(focused->hasFocus());

    button->setEnabled(false);
    button->hide();
    clickInCode(*button);
    QCOMPARE(clicks, 1);
    QVERIFY(focused->hasFocus());
    QVERIFY(!button->isDown());
    QVERIFY(button->isHidden());

    // A real click on a hidden, disabled button does nothing.
    button->click();
    QCOMPARE(clicks, 1);
}

QTEST_MAIN(ComponentsTest)
#include "components_test.moc"
