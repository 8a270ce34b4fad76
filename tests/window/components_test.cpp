// The controls under the window: the gauge, the spin edit, the identity
// field, the buttons and the click made in code.
#include <QClipboard>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include "window/components/button.h"
#include "window/components/click.h"
#include "window/components/edit.h"
#include "window/components/gauge.h"
#include "window/components/spin_edit.h"
#include "window/components/symbol_codes.h"

using namespace qvox;
using namespace qvox::window;
using namespace qvox::window::components;

namespace {

// The four ways text reaches a field: setText, insert, a clipboard paste and an input method
// commit.
enum class Entry {
    Set,
    Insert,
    Paste,
    InputMethod
};

// Counts the pixels darker than a grey of this level within the box.
int darkerThan(const QImage& image, const QRect& box, int level) {
    // Both edges of the box are inclusive, as QRect's right and bottom are.
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (qGray(image.pixel(x, y)) <= level) ++n;
    return n;
}

}  // namespace

// Lets QTest data columns hold Entry values.
Q_DECLARE_METATYPE(Entry)

class ComponentsTest : public QObject {
    Q_OBJECT
private slots:
    void gaugeDrawsProgress_data();
    void gaugeDrawsProgress();
    void spinEditInput_data();
    void spinEditInput();
    void spinEditRefusesComposedLetters();
    void identityFieldHoldsNoControlCharacter_data();
    void identityFieldHoldsNoControlCharacter();
    void clickInCodeIgnoresHiddenAndDisabled();
    void buttonShowsItsFocus();
    void disabledSymbolStaysLegible();
};

// The widget is 233 rows high and a 1-pixel border takes the top and bottom rows, which leaves 231
// inner rows.
void ComponentsTest::gaugeDrawsProgress_data() {
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("filledRows");
    // The inner area is 231 rows high; the fill is taken in whole percent.
    QTest::newRow("0 empty") << 0 << 0 << 0;
    // 1 of 20 is 5 percent, and 231 * 5 / 100 = 11.55 is cut down to 11 rows.
    QTest::newRow("1 is 5 percent") << 1 << 1 << 11;
    // 231 * 50 / 100 = 115.5 is cut down to 115.
    QTest::newRow("10 half") << 10 << 10 << 115;
    QTest::newRow("20 full") << 20 << 20 << 231;
    // A value outside the range is clamped before it is stored, so 25 is kept as 20 and -3 as 0.
    QTest::newRow("25 as 20") << 25 << 20 << 231;
    QTest::newRow("-3 as 0") << -3 << 0 << 0;
}

void ComponentsTest::gaugeDrawsProgress() {
    QFETCH(int, progress);
    QFETCH(int, stored);
    QFETCH(int, filledRows);
    const QColor navy(0, 0, 128), silver(192, 192, 192);
    TGauge g;
    // The border lies in columns 0 and 16 and rows 0 and 232; the inner area is 15 by 231.
    g.resize(17, 233);
    g.setRange(0, 20);
    g.setBackColor(silver);
    g.setForeColor(navy);
    g.setProgress(progress);
    // progress() reports the clamped value, not the one passed in.
    QCOMPARE(g.progress(), stored);

    const QImage img = g.grab().toImage();
    QCOMPARE(img.size(), QSize(17, 233));
    // The border is black whatever the back and fore colours are.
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
        // The fill grows from the bottom. With 11 filled rows, y > 220 means rows 221 to 231 are
        // navy.
        const QColor expected = y > 231 - filledRows ? navy : silver;
        // Checking the first and last inner columns shows that the fill spans the full width.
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
    // While focus stays, an out-of-range number stays as typed; only leaving the field limits it
    // to the top of the range.
    QTest::newRow("12345 limited on leaving") << "" << typed("12345") << "" << 0 << true << "9999" << 9999 << 0;
    QTest::newRow("12345 kept while in the field") << "" << typed("12345") << "" << 0 << false << "12345" << 12345 << 0;
    // The minus sign passes the key filter and is not counted as refused; leaving the field then
    // limits -5 to 0.
    QTest::newRow("-5 limited to 0") << "" << typed("-5") << "" << 0 << true << "0" << 0 << 0;
    // An in-range value is not rewritten on leaving, so the plus sign stays.
    QTest::newRow("+7 in range stays as typed") << "" << typed("+7") << "" << 0 << true << "+7" << 7 << 0;
    // Empty text reads as 0 but is not filled in on leaving.
    QTest::newRow("empty reads 0, left empty") << "" << QTestEventList() << "" << 0 << true << "" << 0 << 0;
    // The decimal point is not refused, but "1.5" does not read as a whole number, so the value is
    // 0 and the text is left alone.
    QTest::newRow("decimal separator taken, reads 0") << "" << typed("1.5") << "" << 0 << true << "1.5" << 0 << 0;
    // Each refused key raises refused once: 'a' and 'b' make 2.
    QTest::newRow("letters refused") << "" << typed("1a2b") << "" << 0 << true << "12" << 12 << 2;
    QTest::newRow("blank refused") << "" << typed("1 2") << "" << 0 << false << "12" << 12 << 1;
    QTest::newRow("Enter refused") << "42" << key(Qt::Key_Return) << "" << 0 << false << "42" << 42 << 1;
    QTest::newRow("Backspace taken") << "42" << key(Qt::Key_Backspace) << "" << 0 << false << "4" << 4 << 0;
    // A paste goes around the key filter: the letters stay even after leaving, and the text reads
    // as 0.
    QTest::newRow("pasted letters unfiltered") << "" << QTestEventList() << "abc" << 0 << true << "abc" << 0 << 0;
    {
        QTestEventList ctrlV;
        ctrlV.addKeyClick(Qt::Key_V, Qt::ControlModifier);
        // The clipboard text is pasted once by paste() and once more by Ctrl+V, which gives
        // "x1x1".
        QTest::newRow("Ctrl+V pastes unfiltered") << "" << ctrlV << "x1" << 0 << true << "x1x1" << 0 << 0;
    }
    {
        QTestEventList ctrlM;  // a carriage return typed with Ctrl
        ctrlM.addKeyClick(Qt::Key_M, Qt::ControlModifier);
        QTest::newRow("Ctrl+M refused") << "42" << ctrlM << "" << 0 << false << "42" << 42 << 1;
    }
    // With a paste a leading blank still reads as 12, while a trailing blank makes the text read
    // as 0.
    QTest::newRow("pasted leading blanks read") << "" << QTestEventList() << " 12" << 0 << true << " 12" << 12 << 0;
    QTest::newRow("pasted trailing blank reads 0") << "" << QTestEventList() << "12 " << 0 << true << "12 " << 0 << 0;
    QTest::newRow("Up at 9999 stays") << "9999" << key(Qt::Key_Up) << "" << 0 << false << "9999" << 9999 << 0;
    QTest::newRow("Down at 0 stays") << "0" << key(Qt::Key_Down) << "" << 0 << false << "0" << 0 << 0;
    // Unreadable text counts as 0, so one step up writes 1.
    QTest::newRow("Up on letters gives 1") << "" << key(Qt::Key_Up) << "xyz" << 0 << false << "1" << 1 << 0;
    // Stepping starts from the value read, 17, and writes the result without the plus sign.
    QTest::newRow("Down steps from the value read")
        << "+17" << key(Qt::Key_Down, 2) << "" << 0 << false << "15" << 15 << 0;
    // Above the range, Up writes the top of the range rather than 12346.
    QTest::newRow("Up above the range writes 9999")
        << "12345" << key(Qt::Key_Up) << "" << 0 << false << "9999" << 9999 << 0;
    // Three clicks on the up button take 5 to 8.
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

    // The second field gives focus somewhere to go, which is what triggers the limit on leaving.
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* spin = new TSpinEdit;
    auto* other = new QLineEdit;
    layout->addWidget(spin);
    layout->addWidget(other);
    spin->setFixedSize(49, 23);
    spin->setRange(0, 9999);
    host.show();
    // Key events reach the field only when its window is active and the field has focus.
    QApplication::setActiveWindow(&host);
    QVERIFY(QTest::qWaitForWindowActive(&host));
    spin->setFocus();
    QTRY_VERIFY(spin->hasFocus());
    spin->setText(start);
    // The cursor goes to the end without a selection, so typed text follows the start text: "42"
    // and Backspace leave "4".
    spin->end(false);
    int refusals = 0;
    // The counter is connected only after the start text is set, so only the test's own input is
    // counted.
    connect(spin, &TSpinEdit::refused, this, [&] { ++refusals; });

    // The paste happens before any key event, which is why the Ctrl+V row pastes twice.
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
    // The é commit is refused and the 3 is taken, which leaves "123" and one refusal.
    for (const QString& commit : {QStringLiteral("\u00E9"), QStringLiteral("3")}) {
        QInputMethodEvent event;
        event.setCommitString(commit);
        QApplication::sendEvent(&spin, &event);
    }
    QCOMPARE(spin.text(), QStringLiteral("123"));
    QCOMPARE(refused.count(), 1);
    // Drops are switched off as well, so no text arrives by drag and drop.
    QVERIFY(!spin.acceptDrops());
}

void ComponentsTest::identityFieldHoldsNoControlCharacter_data() {
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    // Each control becomes one blank: the line breaks, the separators many
    // readers split lines at (VT, FF, 0x1C..0x1E), NUL, the DOS end of file,
    // the rest of C0, DEL and C1. Colons and blanks stay.
    const QString controls = QString::fromUtf16(u"A\rB\nC\vD\fE") + QChar(0) +
                             QString::fromUtf16(u"F\x1aG\x1cH\x1dI\x1eJ\x1fK\tL\x7fM\x85N\x9dO");
    // Fifteen letters separated by 14 controls, each control turned into exactly one blank.
    const QString blanked = QStringLiteral("A B C D E F G H I J K L M N O");
    // Every entry route gets the same three rows, so no route can slip a control character
    // through.
    for (Entry entry : {Entry::Set, Entry::Insert, Entry::Paste, Entry::InputMethod}) {
        const char* how = entry == Entry::Set      ? "set"
                          : entry == Entry::Insert ? "inserted"
                          : entry == Entry::Paste  ? "pasted"
                                                   : "composed";
        QTest::newRow(qPrintable(QString::fromLatin1(how) + ", controls")) << entry << controls << blanked;
        // CR and LF are blanked separately, so the pair becomes two blanks and is not merged into
        // one.
        QTest::newRow(qPrintable(QString::fromLatin1(how) + ", CR LF is two blanks"))
            << entry << QStringLiteral("Ann\r\nLee") << QStringLiteral("Ann  Lee");
        QTest::newRow(qPrintable(QString::fromLatin1(how) + ", colons and blanks kept"))
            << entry << QStringLiteral(" Ann: Lee : ") << QStringLiteral(" Ann: Lee : ");
    }
    // Only setText is tried here; the field does not narrow the text to Latin-1.
    QTest::newRow("letters beyond Latin-1 kept")
        << Entry::Set << QStringLiteral("\u20AC\u00E9\u0152") << QStringLiteral("\u20AC\u00E9\u0152");
}

void ComponentsTest::identityFieldHoldsNoControlCharacter() {
    QFETCH(Entry, entry);
    QFETCH(QString, input);
    QFETCH(QString, text);
    TEdit id;
    switch (entry) {
    case Entry::Set: id.setText(input); break;
    case Entry::Insert: id.insert(input); break;
    case Entry::Paste:
        QGuiApplication::clipboard()->setText(input);
        id.paste();
        break;
    // A commit delivers its text with no key press, so the field has to filter it apart from typed
    // keys.
    case Entry::InputMethod: {
        QInputMethodEvent event;
        event.setCommitString(input);
        QApplication::sendEvent(&id, &event);
        break;
    }
    }
    QCOMPARE(id.text(), text);
}

// clickInCode emits clicked even for a hidden, disabled button, without taking focus from the line
// edit and without leaving the button down or showing it.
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

void ComponentsTest::buttonShowsItsFocus() {
    QWidget host;
    // The other button holds focus first, so that the unfocused picture is taken with focus
    // elsewhere.
    auto* other = new TButton(&host);
    auto* button = new TButton(&host);
    button->setGeometry(0, 30, 73, 25);
    button->setSymbol(symbols::kRibbonRightDown, 24);
    host.show();
    QApplication::setActiveWindow(&host);
    QVERIFY(QTest::qWaitForWindowActive(&host));
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    const QImage unfocused = button->grab().toImage();
    // Focus given by a click, not by Tab: the mark shows all the same.
    button->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(button->hasFocus());
    const QImage focused = button->grab().toImage();
    // The mark runs along the inside of the edge, left of the picture.
    const QRect markRow(6, 4, 16, 1);
    // When focused, at least 7 of the 16 pixels in row 4, columns 6 to 21, are near black; when
    // not focused, none of them are.
    QVERIFY(darkerThan(focused, markRow, 64) >= 7);
    QCOMPARE(darkerThan(unfocused, markRow, 64), 0);
}

void ComponentsTest::disabledSymbolStaysLegible() {
    TButton button;
    button.resize(75, 22);
    button.setSymbol(symbols::kRibbonDownLeft, 16);
    // The picture is the symbol's cell centred in the 75 by 22 button, with each offset rounded
    // down by integer division.
    const QRect cell(QPoint(0, 0), symbols::cellSize(symbols::kRibbonDownLeft, 16));
    const QRect picture = cell.translated((75 - cell.width()) / 2, (22 - cell.height()) / 2);
    // Pixels with a grey level of 100 or less count as the enabled picture's ink.
    const int enabledInk = darkerThan(button.grab().toImage(), picture, 100);
    button.setEnabled(false);
    const QImage disabled = button.grab().toImage();
    // Out of use, it is no longer black, but a grey as dark as the edges'
    // shadow draws most of the picture.
    QCOMPARE(darkerThan(disabled, picture, 64), 0);
    QVERIFY(enabledInk > 20);
    // The disabled picture still has at least half as many pixels at grey 140 or less as the
    // enabled one had at 100 or less.
    QVERIFY(darkerThan(disabled, picture, 140) >= enabledInk / 2);
}

// QTEST_MAIN creates the application object that the widgets, focus and clipboard in these tests
// need.
QTEST_MAIN(ComponentsTest)
#include "components_test.moc"
