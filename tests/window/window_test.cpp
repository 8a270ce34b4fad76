// The window as a taker meets it: layout, focus, a whole test by clicks, the
// gauges, the finish and its animation, each error box, and closing.
#include <QtTest>
#include <map>
#include <set>
#include <unistd.h>

#include "main_window.h"
#include "support.h"

using namespace qvox;
using namespace qvox::testing;

namespace {

const std::string kSymC3 = "\xC3", kSymC7 = "\xC7", kSymC6 = "\xC6", kSymCA = "\xCA";
const std::string kSymF0 = "\xF0", kSymF3 = "\xF3";
// The title of this test's own executable by the program's rule.
const QString kTitle = QStringLiteral("window_test");

void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton);
}

void showActive(TForm1& form) {
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

// Shows the window, starts the test and takes the first item, as a taker would.
void startAndShowFirstItem(TForm1& form) {
    showActive(form);
    click(form.idok);
    click(form.nextwd);
}

std::string shown(const TForm1& form) {
    return form.tword->Caption();
}

// Answers every item with yes(word) until n answers are given.
void answer(TForm1& form, int n, const std::function<bool(const std::string&)>& yes) {
    for (int i = 0; i < n; ++i) click(yes(shown(form)) ? form.YES : form.NO);
}

QString focusName() {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("<none>");
}

QStringList tabWalk(int steps) {
    QStringList names;
    for (int i = 0; i < steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        names << focusName();
    }
    return names;
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void layoutMatchesTable_data();
    void layoutMatchesTable();
    void opensInInitialState();
    void focusAndTabWalk();
    void idClickResetsIdentity();
    void wholeTestByClicks_data();
    void wholeTestByClicks();
    void gaugesFollowEachFullSet();
    void finishShowsScoresAndAnimates();
    void missingWordFileThenRetryWithNewCode();
    void yesToItemWithoutDigitLevel();
    void readOnlyResultsFileWhileAnimating();
    void closesFromEveryState_data();
    void closesFromEveryState();
};

void WindowTest::layoutMatchesTable_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    struct Row { const char* name; const char* parent; int l, t, w, h; };
    const Row rows[] = {
        {"itemlist", "Form1", 392, 136, 185, 89}, {"Panel1", "Form1", 8, 56, 633, 297},
        {"score", "Panel1", 24, 96, 409, 105},    {"Bevel1", "Panel1", 16, 224, 65, 65},
        {"adjscore", "Panel1", 216, 152, 75, 33}, {"rawscore", "Panel1", 216, 112, 75, 33},
        {"quit", "Panel1", 368, 264, 73, 25},     {"display", "Panel1", 464, 24, 161, 265},
        {"lv1", "display", 8, 8, 17, 233},        {"lv2", "display", 32, 8, 17, 233},
        {"lv3", "display", 56, 8, 17, 233},       {"lv4", "display", 80, 8, 17, 233},
        {"lv5", "display", 104, 8, 17, 233},      {"lv0", "display", 136, 8, 17, 233},
        {"id", "Panel1", 16, 24, 137, 20},        {"idok", "Panel1", 368, 24, 75, 22},
        {"Panel2", "Panel1", 16, 56, 425, 161},   {"Bevel2", "Panel2", 16, 24, 393, 57},
        {"tword", "Panel2", 24, 32, 377, 41},     {"YES", "Panel2", 16, 96, 137, 49},
        {"nextwd", "Panel2", 160, 96, 113, 49},   {"NO", "Panel2", 280, 96, 129, 49},
        {"wdfiles", "Panel1", 232, 24, 129, 22},  {"code", "Panel1", 176, 24, 49, 23},
        {"Header", "Form1", 8, 8, 633, 41},       {"Image2", "Header", 528, 16, 97, 25},
        {"version", "Header", 72, 8, 25, 18},     {"footer", "Form1", 8, 360, 633, 17},
    };
    for (const Row& r : rows) QTest::newRow(r.name) << r.name << r.parent << QRect(r.l, r.t, r.w, r.h);
    // Self-sizing labels keep their left and top only.
    const Row labels[] = {{"Label7", "Panel1", 144, 120, -1, -1}, {"Label8", "Panel1", 144, 152, -1, -1},
                          {"Label10", "Panel1", 160, 24, -1, -1}, {"phase", "Panel1", 24, 232, -1, -1},
                          {"Label5", "display", 8, 248, -1, -1}};
    for (const Row& r : labels) QTest::newRow(r.name) << r.name << r.parent << QRect(r.l, r.t, 0, 0);
}

void WindowTest::layoutMatchesTable() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    TForm1 form;
    auto* w = form.findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->parentWidget()->objectName(), parent);
    if (geometry.isEmpty()) {
        QCOMPARE(w->pos(), geometry.topLeft());
        QVERIFY(w->width() > 0 && w->height() > 0);
    } else {
        QCOMPARE(w->geometry(), geometry);
    }
    // Only quit shows a tooltip.
    QCOMPARE(w->toolTip(), name == "quit" ? QStringLiteral("quit") : QString());
}

void WindowTest::opensInInitialState() {
    TForm1 form;
    showActive(form);
    QCOMPARE(form.size(), QSize(646, 384));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    // Centred with its frame (the offscreen platform draws one too).
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY((form.frameGeometry().center() - screen.center()).manhattanLength() <= 1);
    QCOMPARE(form.windowTitle(), QStringLiteral("Q_Vox v 2.05"));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!form.windowIcon().isNull());
    QCOMPARE(form.palette().color(QPalette::Window), QColor(0, 0, 128));

    for (QWidget* w : {static_cast<QWidget*>(form.YES), static_cast<QWidget*>(form.nextwd),
                       static_cast<QWidget*>(form.NO), static_cast<QWidget*>(form.wdfiles)})
        QVERIFY2(!w->isEnabled() && w->isVisible(), qPrintable(w->objectName()));
    for (QWidget* w : {static_cast<QWidget*>(form.id), static_cast<QWidget*>(form.code),
                       static_cast<QWidget*>(form.idok), static_cast<QWidget*>(form.quit),
                       static_cast<QWidget*>(form.Panel2), static_cast<QWidget*>(form.itemlist)})
        QVERIFY2(w->isEnabled() && w->isVisible(), qPrintable(w->objectName()));
    QVERIFY(form.Bye->isHidden());
    QVERIFY(!form.Timer1->isActive());
    QCOMPARE(form.Timer1->interval(), 500);
    for (int level = 0; level < 6; ++level) QCOMPARE(form.gauge(level)->Progress(), 0);
    QCOMPARE(form.lv0->ForeColor(), QColor(Qt::black));
    QCOMPARE(form.lv3->ForeColor(), QColor(0, 0, 128));

    QCOMPARE(form.id->text(), QStringLiteral("Orla Fenwickham"));
    QCOMPARE(form.code->text(), QStringLiteral("9999"));
    QCOMPARE(form.wdfiles->currentText(), QStringLiteral("English 10K"));
    QCOMPARE(form.wdfiles->count(), 1);
    QCOMPARE(shown(form), std::string());
    QCOMPARE(form.phase->Caption(), kSymC3);
    QCOMPARE(form.rawscore->text(), QString());
    QCOMPARE(form.YES->text(), QStringLiteral("\u263A"));
    QCOMPARE(form.NO->text(), QStringLiteral("\u2639"));
    QCOMPARE(form.Label7->Caption(), std::string("\xF1\xF1\xF1"));
    QCOMPARE(form.Header->caption(), QStringLiteral("  Q_Vox       Norvale Vocabulary Levels Test 10K"));
    QCOMPARE(form.Label5->Caption(), std::string(" 6k   7k   8k    9k    10k     Err"));
    QCOMPARE(form.footer->caption().size(), 147);
    QCOMPARE(form.Image2->picture().size(), QSize(92, 20));
    QCOMPARE(form.symbolRing(), std::string("\xC3\xC7\xC6\xCA"));

    // The labels size themselves; tword keeps its box for any word.
    const QSize before = form.phase->size();
    form.phase->setCaption(kSymF3);
    QVERIFY(form.phase->size() != before);
    QCOMPARE(form.phase->pos(), QPoint(24, 232));
    form.tword->setCaption("incomprehensibilities");
    QCOMPARE(form.tword->size(), QSize(377, 41));
}

void WindowTest::focusAndTabWalk() {
    WorkDir dir;
    writeWordFile();
    TForm1 form;
    showActive(form);
    QCOMPARE(focusName(), QStringLiteral("quit"));

    const QStringList notStarted = {"id", "idok", "rawscore", "adjscore", "code", "itemlist", "quit"};
    QCOMPARE(tabWalk(7), notStarted);
    QTest::keyClick(form.quit, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(focusName(), QStringLiteral("itemlist"));
    QCOMPARE(form.id->text(), QStringLiteral("Orla Fenwickham"));  // entering by Tab is no click

    // A pressed button that its handler disables leaves the focus with no control.
    click(form.idok);
    QVERIFY(!form.idok->isEnabled());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&form));
    QCOMPARE(tabWalk(6), QStringList({"quit", "nextwd", "rawscore", "adjscore", "itemlist", "quit"}));

    click(form.nextwd);
    QVERIFY(form.nextwd->isHidden());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&form));
    QCOMPARE(tabWalk(6), QStringList({"quit", "YES", "NO", "rawscore", "adjscore", "itemlist"}));

    // Space on a focused answer button answers.
    form.NO->setFocus();
    const std::string before = shown(form);
    QTest::keyClick(form.NO, Qt::Key_Space);
    QCOMPARE(form.run().stepCount(), 2);
    QVERIFY(shown(form) != before);

    // The last answer hides the word panel with the focus in it.
    answer(form, 118, [](const std::string&) { return false; });
    form.YES->setFocus();
    click(form.YES);
    QVERIFY(form.Panel2->isHidden());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&form));
    QCOMPARE(tabWalk(4), QStringList({"quit", "rawscore", "adjscore", "itemlist"}));

    // The score buttons do nothing when pressed.
    const QString raw = form.rawscore->text(), adj = form.adjscore->text();
    click(form.rawscore);
    click(form.adjscore);
    QCOMPARE(form.rawscore->text(), raw);
    QCOMPARE(form.adjscore->text(), adj);
    QVERIFY(form.isVisible());
}

void WindowTest::idClickResetsIdentity() {
    TForm1 form;
    showActive(form);
    click(form.id);
    QCOMPARE(form.id->text(), QStringLiteral(" "));
    QTest::keyClicks(form.id, "Ann Lee");
    QCOMPARE(form.id->text(), QStringLiteral(" Ann Lee"));
    click(form.id);
    QCOMPARE(form.id->text(), QStringLiteral(" "));
}

void WindowTest::wholeTestByClicks_data() {
    QTest::addColumn<QString>("typedIdentity");  // empty: the field is not touched
    QTest::addColumn<QList<int>>("yesQuota");     // yes answers per level 0..5
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("all yes") << QString() << QList<int>{20, 20, 20, 20, 20, 20}
                             << QByteArray("Orla Fenwickham: 5000: 0: English 10K 20 20 20 20 20: 20 ");
    QTest::newRow("worked example") << QString() << QList<int>{3, 18, 15, 10, 6, 2}
                                    << QByteArray("Orla Fenwickham: 2550: 1850: English 10K 18 15 10 6 2: 3 ");
    QTest::newRow("typed identity, real words only") << "Ann Lee" << QList<int>{0, 20, 20, 20, 20, 20}
                                                     << QByteArray(" Ann Lee: 5000: 5000: English 10K 20 20 20 20 20: 0 ");
    QTest::newRow("no yes at all") << QString() << QList<int>{0, 0, 0, 0, 0, 0}
                                   << QByteArray("Orla Fenwickham: 0: 0: English 10K 0 0 0 0 0: 0 ");
}

void WindowTest::wholeTestByClicks() {
    QFETCH(QString, typedIdentity);
    QFETCH(QList<int>, yesQuota);
    QFETCH(QByteArray, record);
    WorkDir dir;
    writeWordFile();
    createResultsFile();
    TForm1 form;
    showActive(form);
    if (!typedIdentity.isEmpty()) {
        click(form.id);
        QTest::keyClicks(form.id, typedIdentity);
    }

    click(form.idok);
    QVERIFY(form.nextwd->isEnabled());
    for (QWidget* w : {static_cast<QWidget*>(form.id), static_cast<QWidget*>(form.wdfiles),
                       static_cast<QWidget*>(form.code), static_cast<QWidget*>(form.idok)})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QCOMPARE(form.phase->Caption(), kSymF0);
    QCOMPARE(shown(form), std::string());

    click(form.nextwd);
    QVERIFY(form.nextwd->isHidden());
    QVERIFY(form.YES->isEnabled() && form.NO->isEnabled());
    QCOMPARE(form.phase->Caption(), kSymF3);
    // Code 9999 opens with field 2 of line 31.
    QCOMPARE(shown(form), wordOf(31, 2));

    std::map<int, int> yesGiven;
    std::set<std::string> seen;
    auto decide = [&](const std::string& word) {
        seen.insert(word);
        const int level = levelOfWord(word);
        if (yesGiven[level] >= yesQuota[level]) return false;
        ++yesGiven[level];
        return true;
    };
    answer(form, 119, decide);
    QVERIFY(form.Panel2->isVisible());
    QCOMPARE(form.rawscore->text(), QString());
    QCOMPARE(resultsFile(), QByteArray());
    answer(form, 1, decide);

    QCOMPARE(seen.size(), std::size_t{120});  // every item once
    QVERIFY(form.Panel2->isHidden());
    QVERIFY(form.Timer1->isActive());
    QCOMPARE(form.phase->Caption(), kSymF3);
    // The gauges keep the counts before the adjustment.
    for (int level = 0; level < 6; ++level) QCOMPARE(form.gauge(level)->Progress(), yesQuota[level]);
    QCOMPARE(resultsFile(), record + "\r\n");
    const QList<QByteArray> fields = record.split(':');
    QCOMPARE(form.rawscore->text(), QString::fromLatin1(fields[1].trimmed()));
    QCOMPARE(form.adjscore->text(), QString::fromLatin1(fields[2].trimmed()));
}

void WindowTest::gaugesFollowEachFullSet() {
    WorkDir dir;
    writeWordFile();
    TForm1 form;
    startAndShowFirstItem(form);
    auto realWordsOnly = [](const std::string& w) { return levelOfWord(w) != 0; };
    const QList<int> zero{0, 0, 0, 0, 0, 0}, oneSet{0, 1, 1, 1, 1, 1}, twoSets{0, 2, 2, 2, 2, 2};
    auto gauges = [&] {
        QList<int> v;
        for (int level = 0; level < 6; ++level) v << form.gauge(level)->Progress();
        return v;
    };
    answer(form, 5, realWordsOnly);
    QCOMPARE(gauges(), zero);
    answer(form, 1, realWordsOnly);
    QCOMPARE(gauges(), oneSet);
    answer(form, 5, realWordsOnly);
    QCOMPARE(gauges(), oneSet);
    answer(form, 1, realWordsOnly);
    QCOMPARE(gauges(), twoSets);
}

void WindowTest::finishShowsScoresAndAnimates() {
    WorkDir dir;
    writeWordFile();
    TForm1 form;
    startAndShowFirstItem(form);
    answer(form, 120, [](const std::string&) { return false; });
    QVERIFY(form.Panel2->isHidden());
    QCOMPARE(form.rawscore->text(), QStringLiteral("0"));
    QCOMPARE(form.adjscore->text(), QStringLiteral("0"));
    QCOMPARE(form.phase->Caption(), kSymF3);
    const QSize arrowArea = form.phase->size();

    // Each tick turns the ring left by one and shows its old first symbol.
    const std::string expected[] = {kSymC3, kSymC7, kSymC6, kSymCA, kSymC3};
    for (const std::string& symbol : expected) {
        form.Timer1Timer();
        QCOMPARE(form.phase->Caption(), symbol);
    }
    QCOMPARE(form.symbolRing(), std::string("\xC7\xC6\xCA\xC3"));
    // The yellow area follows the symbol from its fixed top-left corner, and
    // the blue picture lies on it.
    QVERIFY(form.phase->size() != arrowArea);
    QCOMPARE(form.phase->pos(), QPoint(24, 232));
    const QImage picture = form.phase->grab().toImage();
    int yellow = 0, blue = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c == QColor(255, 255, 0)) ++yellow;
            if (c.blue() > 200 && c.red() < 60 && c.green() < 60) ++blue;
        }
    QVERIFY(yellow > 0);
    QVERIFY(blue > 50);

    // And the timer itself drives them.
    QTRY_COMPARE_WITH_TIMEOUT(form.phase->Caption(), kSymC7, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(form.phase->Caption(), kSymC6, 5000);
}

void WindowTest::missingWordFileThenRetryWithNewCode() {
    WorkDir dir;
    TForm1 form;
    showActive(form);
    bool closedDuringBox = true;
    BoxCatcher catcher(0, [&] { closedDuringBox = form.close(); });
    click(form.idok);
    QCOMPARE(catcher.seen().count, 1);
    QCOMPARE(catcher.seen().text, QStringLiteral("Cannot open file q_vox_res/english10k.txt."));
    QCOMPARE(catcher.seen().title, kTitle);
    QCOMPARE(catcher.seen().icon, QMessageBox::Critical);
    QCOMPARE(catcher.seen().buttonCount, 1);
    QVERIFY(!closedDuringBox);
    QVERIFY(form.isVisible());

    // The window is active again with the focus on the start button, so the
    // keyboard works at once: Space retries, and fails the same way.
    QCOMPARE(QApplication::activeWindow(), &form);
    QCOMPARE(focusName(), QStringLiteral("idok"));
    QTest::keyClick(form.idok, Qt::Key_Space);
    QCOMPARE(catcher.seen().count, 2);
    QCOMPARE(focusName(), QStringLiteral("idok"));

    // Nothing else has changed.
    QVERIFY(form.id->isEnabled() && form.code->isEnabled() && form.idok->isEnabled());
    QVERIFY(!form.nextwd->isEnabled());
    QCOMPARE(form.phase->Caption(), kSymC3);
    QCOMPARE(form.run().state(), RunState::NotStarted);

    // With the file in place, the next press starts with the code shown now.
    writeWordFile();
    form.code->setFocus();
    form.code->selectAll();
    QTest::keyClicks(form.code, "0");
    click(form.idok);
    QCOMPARE(catcher.seen().count, 2);
    QCOMPARE(form.run().state(), RunState::Started);
    click(form.nextwd);
    // Code 0 opens with field 6 of line 70.
    QCOMPARE(shown(form), wordOf(70, 6));
}

void WindowTest::yesToItemWithoutDigitLevel() {
    WorkDir dir;
    // Field 5 holds an item whose level is "x"; field 6 is empty.
    writeWordFile(120, [](int n) {
        std::string line;
        for (int f = 1; f <= 4; ++f) line += item(static_cast<char>('0' + f), wordOf(n, f));
        return line + item('x', "bad" + std::to_string(n));
    });
    TForm1 form;
    startAndShowFirstItem(form);
    BoxCatcher catcher;

    int boxes = 0;
    bool sawX = false, sawEmpty = false;
    for (int answers = 0; answers < 12; ++answers) {
        const std::string level = form.run().currentLevel();
        if (level == "x" || level.empty()) {
            const int step = form.run().stepCount();
            const auto counts = form.run().levelCounts();
            for (int tries = 0; tries < 2; ++tries) {  // a second yes fails the same way
                click(form.YES);
                QCOMPARE(catcher.seen().count, ++boxes);
                QCOMPARE(catcher.seen().title, kTitle);
                QCOMPARE(catcher.seen().text, level == "x" ? QStringLiteral("'x' is not a valid integer value.")
                                                           : QStringLiteral("'' is not a valid integer value."));
                QCOMPARE(shown(form), std::string());
                QVERIFY(form.YES->isEnabled() && form.NO->isEnabled());
                QCOMPARE(form.run().stepCount(), step);
                QVERIFY(form.run().levelCounts() == counts);
            }
            (level == "x" ? sawX : sawEmpty) = true;
            click(form.NO);
            QCOMPARE(form.run().stepCount(), step + 1);
            QCOMPARE(form.phase->Caption(), kSymF3);
        } else {
            click(form.YES);
        }
    }
    QVERIFY(sawX && sawEmpty);
}

void WindowTest::readOnlyResultsFileWhileAnimating() {
    const bool root = ::geteuid() == 0;
    if (root) {
        if (::seteuid(65534) != 0) QSKIP("cannot drop the effective user id, so root writes any file");
        QCOMPARE(::seteuid(0), 0);
    }
    WorkDir dir;
    writeWordFile();
    createResultsFile();
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                  QFile::ExeOther));
    QVERIFY(QFile::setPermissions(dir.file("q_vox_dat.txt"),
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    TForm1 form;
    startAndShowFirstItem(form);
    answer(form, 119, [](const std::string&) { return true; });

    // While the box is open the scores are on show, the panel is gone and
    // the animation goes on behind it.
    QString rawAtOpen, adjAtOpen;
    bool panelHidden = false, timerOn = false;
    std::string phaseAtOpen, phaseAtClose;
    int ticks = 0;
    auto countTicks = connect(form.Timer1, &QTimer::timeout, this, [&] { ++ticks; });
    BoxCatcher catcher(
        1600,
        [&] {
            rawAtOpen = form.rawscore->text();
            adjAtOpen = form.adjscore->text();
            panelHidden = form.Panel2->isHidden();
            timerOn = form.Timer1->isActive();
            phaseAtOpen = form.phase->Caption();
            ticks = 0;
        },
        [&] { phaseAtClose = form.phase->Caption(); });
    if (root) QCOMPARE(::seteuid(65534), 0);
    click(form.YES);
    if (root) QCOMPARE(::seteuid(0), 0);
    disconnect(countTicks);

    QCOMPARE(catcher.seen().count, 1);
    QCOMPARE(catcher.seen().title, kTitle);
    QCOMPARE(catcher.seen().text, QStringLiteral("File access denied."));
    QCOMPARE(catcher.seen().icon, QMessageBox::Critical);
    QCOMPARE(rawAtOpen, QStringLiteral("5000"));
    QCOMPARE(adjAtOpen, QStringLiteral("0"));
    QVERIFY(panelHidden);
    QVERIFY(timerOn);
    QCOMPARE(phaseAtOpen, kSymF3);
    QVERIFY(ticks >= 1);
    QVERIFY(phaseAtClose != kSymF3);
    QCOMPARE(resultsFile(), QByteArray());
    // Everything stays as it was, and the animation goes on.
    QVERIFY(form.Timer1->isActive());
    QCOMPARE(form.rawscore->text(), QStringLiteral("5000"));
    const std::string now = form.phase->Caption();
    QTRY_VERIFY_WITH_TIMEOUT(form.phase->Caption() != now, 5000);
}

void WindowTest::closesFromEveryState_data() {
    QTest::addColumn<int>("answers");  // -2 not started, -1 started, 0.. answers given
    QTest::addColumn<int>("how");      // 0 quit clicked, 1 close box, 2 Space on quit, 3 Enter on quit
    QTest::addColumn<QByteArray>("saved");
    const QByteArray none, line("Orla Fenwickham: 0: 0: English 10K 0 0 0 0 0: 0 \r\n");
    QTest::newRow("not started, quit") << -2 << 0 << none;
    QTest::newRow("not started, close box") << -2 << 1 << none;
    QTest::newRow("at once, Space") << -2 << 2 << none;
    QTest::newRow("at once, Enter") << -2 << 3 << none;
    QTest::newRow("started, quit") << -1 << 0 << none;
    QTest::newRow("started, close box") << -1 << 1 << none;
    QTest::newRow("answering, quit") << 50 << 0 << none;
    QTest::newRow("answering, close box") << 50 << 1 << none;
    QTest::newRow("finished, quit") << 120 << 0 << line;
    QTest::newRow("finished, close box") << 120 << 1 << line;
}

void WindowTest::closesFromEveryState() {
    QFETCH(int, answers);
    QFETCH(int, how);
    QFETCH(QByteArray, saved);
    WorkDir dir;
    writeWordFile();
    createResultsFile();
    TForm1 form;
    showActive(form);
    if (answers >= -1) click(form.idok);
    if (answers >= 0) click(form.nextwd);
    if (answers > 0) answer(form, answers, [](const std::string&) { return false; });
    if (answers == 120) QVERIFY(form.Timer1->isActive());

    QTimer::singleShot(0, &form, [&] {
        switch (how) {
        case 0: click(form.quit); break;
        case 1: form.close(); break;
        case 2: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); break;
        default: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); break;
        }
    });
    QTimer::singleShot(10000, qApp, [] { QApplication::exit(99); });  // the window did not close
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!form.isVisible());
    QCOMPARE(resultsFile(), saved);
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
