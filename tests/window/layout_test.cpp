// The window as it opens and as the taker moves through it: every control's
// place and look, the initial state, the symbol cells, the focus walk and
// the focus mark.
#include <QtTest>

#include "engine/version.h"
#include "tests/support/work_dir.h"
#include "window/components/bevel.h"
#include "window/components/combo_box.h"
#include "window/components/gauge.h"
#include "window/components/image.h"
#include "window/components/panel.h"
#include "window/components/symbol_codes.h"
#include "window/components/symbol_painter.h"
#include "window_driver.h"

using namespace qvox;
using namespace qvox::window;
using namespace qvox::window::components;
using namespace qvox::testing;

namespace {

// How far tabWalk drives the run before walking the focus: untouched, after idok, after nextwd,
// and after the last answer.
enum class RunStage {
    NotStarted,
    Started,
    Answering,
    Finished
};

// Focus is read anew before each press because the previous Tab moved it; the returned list holds
// the focus name after each press, not before.
QStringList walkByTab(int steps) {
    QStringList names;
    for (int i = 0; i < steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        names << focusName();
    }
    return names;
}

// WCAG contrast ratio of two colours.
double contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        // sRGB channel to linear light: values at or below 0.03928 are divided by 12.92, the rest
        // follow the 2.4 power curve, so 0 gives 0 and 1 gives 1.
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The ratio runs from 1 for equal colours to 21 for black on white, (1 + 0.05) / (0 + 0.05);
    // the larger luminance always goes on top.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

Q_DECLARE_METATYPE(RunStage)

class LayoutTest : public QObject {
    Q_OBJECT
private slots:
    void layoutMatchesTable_data();
    void layoutMatchesTable();
    void layoutHoldsTogether();
    void windowFrame();
    void initiallyEnabledAndShown_data();
    void initiallyEnabledAndShown();
    void initialCaptions_data();
    void initialCaptions();
    void initialGaugesAndTimer();
    void phaseKeepsToItsFrame_data();
    void phaseKeepsToItsFrame();
    void twordKeepsItsBox();
    void disabledFieldsStayLegible();
    void focusStartsOnQuitWithItsMark();
    void tabWalk_data();
    void tabWalk();
    void spaceOnFocusedAnswerAnswers();
    void scoreButtonsDoNothing();
};

void LayoutTest::layoutMatchesTable_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    struct Row {
        const char* name;
        const char* parent;
        int l, t, w, h;
    };
    // The controls the taker works with and looks at most; the rest are held
    // by the invariants of layoutHoldsTogether.
    const Row rows[] = {
        {"Panel1", "Form1", 8, 56, 633, 297},     {"Panel2", "Panel1", 16, 56, 425, 161},
        {"tword", "Panel2", 24, 32, 377, 41},     {"YES", "Panel2", 16, 96, 137, 49},
        {"NO", "Panel2", 280, 96, 129, 49},       {"id", "Panel1", 16, 24, 137, 20},
        {"display", "Panel1", 464, 24, 161, 265}, {"lv1", "display", 8, 8, 17, 233},
        {"lv0", "display", 136, 8, 17, 233},      {"footer", "Form1", 8, 360, 633, 17},
    };
    // Each row names the control, its direct parent and its rectangle in the parent's coordinates
    // as left, top, width, height.
    for (const Row& r : rows) QTest::newRow(r.name) << r.name << r.parent << QRect(r.l, r.t, r.w, r.h);
}

void LayoutTest::layoutMatchesTable() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    TForm1 form;
    // Found anywhere below the form by name; the parent check then fails a control moved into
    // another panel even if its rectangle matches.
    auto* w = form.findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->parentWidget()->objectName(), parent);
    QCOMPARE(w->geometry(), geometry);
}

void LayoutTest::layoutHoldsTogether() {
    TForm1 form;
    // Overlaps that are meant: a frame around what it frames, the word panel
    // over the score area until the end, and the main panel over the memo
    // the taker never sees.
    const auto meant = [](const QWidget* a, const QWidget* b) {
        // Both orders are tried, so an allowed overlap passes whichever of the pair the outer loop
        // holds as w.
        for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
            // A bevel may overlap only what it wholly contains; a partial overlap with a bevel
            // still fails.
            if (dynamic_cast<const TBevel*>(x) && x->geometry().contains(y->geometry())) return true;
            if (x->objectName() == "Panel2" &&
                QStringList{"score", "Label7", "Label8", "rawscore", "adjscore"}.contains(y->objectName()))
                return true;
            if (x->objectName() == "Panel1" && y->objectName() == "itemlist") return true;
        }
        return false;
    };
    // The controls of the layout (Qt's own inner widgets have no name or a
    // qt_ one), as far as they lie on their parent: machinery the taker
    // never sees sits below the window's edge.
    QList<QWidget*> shown;
    // A control counts only if it is named, not a qt_ inner widget, not hidden, and at least
    // partly on its parent; controls placed entirely outside are left out.
    for (QWidget* w : form.findChildren<QWidget*>())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_") && !w->isHidden() &&
            w->parentWidget()->rect().intersects(w->geometry()))
            shown << w;
    // Guards against the filter dropping nearly everything, which would let the checks below pass
    // with nothing to check.
    QVERIFY(shown.size() > 30);
    // Runs over every named and unnamed control, not only the shown ones: any tooltip other than
    // quit's fails.
    for (QWidget* w : form.findChildren<QWidget*>())  // only quit shows a tooltip
        if (!w->objectName().startsWith("qt_"))
            QCOMPARE(w->toolTip(), w->objectName() == "quit" ? QStringLiteral("quit") : QString());
    for (QWidget* w : shown) {
        // Nothing is cut off by its parent's edge.
        QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), qPrintable(w->objectName()));
        QVERIFY2(!w->size().isEmpty(), qPrintable(w->objectName()));
        // Only siblings are compared, because geometries are in parent coordinates and rectangles
        // of different parents cannot be compared directly.
        for (QWidget* other : shown)
            if (other != w && other->parentWidget() == w->parentWidget() && w->geometry().intersects(other->geometry()))
                QVERIFY2(meant(w, other), qPrintable(w->objectName() + " overlaps " + other->objectName()));
    }
}

void LayoutTest::windowFrame() {
    TForm1 form;
    QVERIFY(showActive(form));
    // With the minimum size equal to the maximum, the taker cannot resize the window away from 646
    // by 384.
    QCOMPARE(form.size(), QSize(646, 384));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    // Centred with its frame (the offscreen platform draws one too).
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Up to 1 pixel off in x and y together allows for halving an odd amount of spare space.
    QVERIFY((form.frameGeometry().center() - screen.center()).manhattanLength() <= 1);
    QCOMPARE(form.windowTitle(), QStringLiteral("Q_Vox v ") + QLatin1String(kVersion));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!form.windowIcon().isNull());
    // The window background is dark blue, which the disabled fields' palettes must stay legible
    // against.
    QCOMPARE(form.palette().color(QPalette::Window), QColor(0, 0, 128));
}

void LayoutTest::initiallyEnabledAndShown_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("shown");
    // These four are on show but disabled until the run reaches them; the loop adds one row per
    // name.
    for (const char* name : {"YES", "nextwd", "NO", "wdfiles"}) QTest::newRow(name) << name << false << true;
    for (const char* name : {"id", "code", "idok", "quit", "Panel2", "itemlist"})
        QTest::newRow(name) << name << true << true;
    // Bye is the only row enabled but not shown.
    QTest::newRow("Bye") << "Bye" << true << false;
}

void LayoutTest::initiallyEnabledAndShown() {
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    QFETCH(bool, shown);
    TForm1 form;
    QVERIFY(showActive(form));
    auto* w = form.findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->isEnabled(), enabled);
    QCOMPARE(w->isVisible(), shown);
}

void LayoutTest::initialCaptions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("id") << "id"
                        << "Orla Fenwickham";
    QTest::newRow("code") << "code"
                          << "9999";
    QTest::newRow("rawscore") << "rawscore"
                              << "";
    QTest::newRow("adjscore") << "adjscore"
                              << "";
    QTest::newRow("version") << "version" << QString::fromLatin1(kVersion);
    QTest::newRow("Header") << "Header"
                            << "  Q_Vox       Norvale Vocabulary Levels Test 10K";
    QTest::newRow("Label5") << "Label5"
                            << " 6k   7k   8k    9k    10k     Err";
    QTest::newRow("tword") << "tword"
                           << "";
}

void LayoutTest::initialCaptions() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    TForm1 form;
    QObject* w = form.findChild<QObject*>(name);
    QVERIFY(w);
    QString shown;
    // Each class keeps its shown text in its own way: labels through displayText, panels through
    // caption, and any other control through its text property.
    if (auto* l = qobject_cast<TLabel*>(w)) shown = l->displayText();
    else if (auto* p = qobject_cast<TPanel*>(w)) shown = p->caption();
    else shown = w->property("text").toString();
    QCOMPARE(shown, text);
}

void LayoutTest::initialGaugesAndTimer() {
    TForm1 form;
    for (const char* name : {"lv0", "lv1", "lv2", "lv3", "lv4", "lv5"}) {
        auto* g = child<TGauge>(form, name);
        QCOMPARE(g->progress(), 0);
        QCOMPARE(g->maxValue(), 20);
        // Only lv0 draws in black; lv1 to lv5 draw in the same dark blue as the window background.
        QCOMPARE(g->foreColor(), QString(name) == "lv0" ? QColor(Qt::black) : QColor(0, 0, 128));
    }
    auto* timer = child<QTimer>(form, "Timer1");
    QVERIFY(!timer->isActive());
    // The timer exists at start with its 500 ms interval but is not running.
    QCOMPARE(timer->interval(), 500);
    QCOMPARE(child<TComboBox>(form, "wdfiles")->currentText(), QStringLiteral("English 10K"));
    QCOMPARE(child<TComboBox>(form, "wdfiles")->count(), 1);
    QCOMPARE(child<TPanel>(form, "footer")->caption().size(), 147);
    QCOMPARE(child<TImage>(form, "Image2")->picture().size(), QSize(92, 20));
    // The phase label starts with the ribbon symbol, before any stage has begun.
    QCOMPARE(phaseCaption(form), std::string(1, symbols::kRibbonDownLeft));
    QCOMPARE(child<TLabel>(form, "Label7")->Caption(), std::string(3, symbols::kUpArrow));
    QCOMPARE(child<TLabel>(form, "Label8")->Caption(), std::string(3, symbols::kDownArrow));
}

void LayoutTest::phaseKeepsToItsFrame_data() {
    QTest::addColumn<char>("code");
    QTest::newRow("right arrow") << symbols::kRightArrow;
    QTest::newRow("left-right arrow") << symbols::kLeftRightArrow;
    // The four ring codes get one row each, named by the character the code shows.
    for (char c : symbols::kRing) QTest::newRow(qPrintable(symbols::toQString(std::string_view(&c, 1)))) << c;
}

// Each symbol resizes the yellow area from its fixed corner to the symbol's
// cell; it stays inside the frame drawn around it.
void LayoutTest::phaseKeepsToItsFrame() {
    QFETCH(char, code);
    ScopedWorkDir dir;
    writeWordFile();
    TForm1 form;
    QVERIFY(showActive(form));
    auto* phase = child<TLabel>(form, "phase");
    click(child(form, "idok"));
    // idok alone leaves the right arrow, nextwd gives the left-right arrow, and the ring codes
    // appear only after all 120 items are answered, here all with NO.
    if (code != symbols::kRightArrow) click(child(form, "nextwd"));
    if (code != symbols::kRightArrow && code != symbols::kLeftRightArrow) answer(form, 120, never);
    // Retried for up to 5000 ms because the wanted code may appear only after pending events run.
    QTRY_COMPARE_WITH_TIMEOUT(phase->Caption(), std::string(1, code), 5000);
    // Size and position are checked for every code: only the size follows the symbol's cell at
    // height 48, while the top-left corner stays at (24, 232).
    QCOMPARE(phase->size(), symbols::cellSize(code, 48));
    QCOMPARE(phase->pos(), QPoint(24, 232));
    // The bevel's rectangle is shrunk by one pixel on each side, so the phase area must also stay
    // clear of the frame's own border line.
    const QRect frame = child(form, "Bevel1")->geometry().adjusted(1, 1, -1, -1);
    QVERIFY(frame.contains(phase->geometry()));
}

void LayoutTest::twordKeepsItsBox() {
    ScopedWorkDir dir;
    writeBytes(kWordFilePath, wordFile(120, [](int) {
                   std::string line;
                   // Every other one of the six fields on each line holds a long word, so empty
                   // and long words alternate in what is shown.
                   for (int f = 0; f < 6; ++f) line += item('1', f % 2 ? "incomprehensib" : "");
                   return line;
               }));
    TForm1 form;
    QVERIFY(startAndShowFirstItem(form));
    auto* tword = child<TLabel>(form, "tword");
    for (int i = 0; i < 6; ++i) {
        // Each NO shows the next item; the label keeps 377 by 41 for empty and long words alike
        // instead of sizing itself to its text.
        QCOMPARE(tword->size(), QSize(377, 41));
        click(child(form, "NO"));
    }
}

void LayoutTest::disabledFieldsStayLegible() {
    TForm1 form;
    for (const char* name : {"id", "code", "wdfiles"}) {
        const QPalette pal = child(form, name)->palette();
        const QColor back = pal.color(QPalette::Base);
        const QColor enabled = pal.color(QPalette::Active, QPalette::Text);
        const QColor disabled = pal.color(QPalette::Disabled, QPalette::Text);
        // Disabled text must look different from enabled text and still reach a contrast of 4.5 to
        // 1 against the field's base colour.
        QVERIFY2(disabled != enabled, name);
        QVERIFY2(contrast(disabled, back) >= 4.5, name);
    }
}

void LayoutTest::focusStartsOnQuitWithItsMark() {
    TForm1 form;
    QVERIFY(showActive(form));
    QCOMPARE(focusName(), QStringLiteral("quit"));
    // No Tab has been pressed, yet the mark shows which button Enter presses.
    auto* quit = child(form, "quit");
    const QImage focused = quit->grab().toImage();
    form.setFocus();
    const QImage unfocused = quit->grab().toImage();
    // The two pictures of quit differ only in focus, so the mark is drawn at start, without any
    // keyboard use.
    QVERIFY(focused != unfocused);
}

void LayoutTest::tabWalk_data() {
    QTest::addColumn<RunStage>("stage");
    QTest::addColumn<QString>("focusAfter");  // after reaching the stage
    QTest::addColumn<QStringList>("walk");
    // Before the start, each walk goes once around the window and ends back on quit, where the
    // focus began.
    QTest::newRow("not started") << RunStage::NotStarted << "quit"
                                 << QStringList{"id", "idok", "rawscore", "adjscore", "code", "itemlist", "quit"};
    // A pressed button that its handler disables or hides leaves the focus
    // with no control.
    QTest::newRow("started") << RunStage::Started << "Form1"
                             << QStringList{"quit", "nextwd", "rawscore", "adjscore", "itemlist", "quit"};
    QTest::newRow("answering") << RunStage::Answering << "Form1"
                               << QStringList{"quit", "YES", "NO", "rawscore", "adjscore", "itemlist", "quit"};
    QTest::newRow("finished") << RunStage::Finished << "Form1"
                              << QStringList{"quit", "rawscore", "adjscore", "itemlist", "quit"};
}

void LayoutTest::tabWalk() {
    QFETCH(RunStage, stage);
    QFETCH(QString, focusAfter);
    QFETCH(QStringList, walk);
    ScopedWorkDir dir;
    writeWordFile();
    TForm1 form;
    QVERIFY(showActive(form));
    if (stage != RunStage::NotStarted) click(child(form, "idok"));
    if (stage == RunStage::Answering || stage == RunStage::Finished) click(child(form, "nextwd"));
    if (stage == RunStage::Finished) {
        answer(form, 119, never);
        child(form, "YES")->setFocus();
        // After 119 NO answers the last answer is given with YES, with the focus set on it first
        // so that hiding the panel takes the focus away.
        click(child(form, "YES"));  // the last answer hides the panel with the focus in it
    }
    QCOMPARE(focusName(), focusAfter);
    QCOMPARE(walkByTab(static_cast<int>(walk.size())), walk);
    if (stage == RunStage::NotStarted) {
        // Shift+Tab from quit goes one step back along the same order, to itemlist.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focusName(), QStringLiteral("itemlist"));
        QCOMPARE(child<QLineEdit>(form, "id")->text(), QStringLiteral("Orla Fenwickham"));  // Tab is no click
    }
}

void LayoutTest::spaceOnFocusedAnswerAnswers() {
    ScopedWorkDir dir;
    writeWordFile();
    TForm1 form;
    QVERIFY(startAndShowFirstItem(form));
    auto* no = child(form, "NO");
    no->setFocus();
    const std::string before = shownWord(form);
    QTest::keyClick(no, Qt::Key_Space);
    // Space on the focused NO counts as an answer like a click: stepCount reaches 2 and a
    // different word is shown.
    QCOMPARE(form.run().stepCount(), 2);
    QVERIFY(shownWord(form) != before);
}

void LayoutTest::scoreButtonsDoNothing() {
    ScopedWorkDir dir;
    writeWordFile();
    TForm1 form;
    QVERIFY(startAndShowFirstItem(form));
    // All 120 items are answered with YES, so both score buttons hold their final text before they
    // are clicked.
    answer(form, 120, always);
    auto* raw = child<QPushButton>(form, "rawscore");
    auto* adj = child<QPushButton>(form, "adjscore");
    const QString rawText = raw->text(), adjText = adj->text();
    click(raw);
    click(adj);
    QCOMPARE(raw->text(), rawText);
    QCOMPARE(adj->text(), adjText);
    // The window is still on show: clicking a score button neither closes it nor changes either
    // text.
    QVERIFY(form.isVisible());
}

// QTEST_MAIN creates the application object the form needs and runs each private slot, each with a
// fresh TForm1.
QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
