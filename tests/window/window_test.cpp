// The window as a taker meets it: a whole test by clicks, the gauges, the
// finish and its animation, each error box, the wait cursor, the response
// times, and closing.
#include <QClipboard>
#include <QtTest>
#include <map>
#include <set>
#include <unistd.h>

#include "box_catcher.h"
#include "tests/support/work_dir.h"
#include "window/components/gauge.h"
#include "window/components/symbol_codes.h"
#include "window_driver.h"

using namespace qvox;
using namespace qvox::window;
using namespace qvox::window::components;
using namespace qvox::testing;

namespace {

// The title of this test's own executable by the program's rule.
const QString kTitle = QStringLiteral("window_test");

// Builds a one-character string from a symbol code so it can be compared with phaseCaption(),
// which returns std::string.
std::string symbol(char code) {
    return std::string(1, code);
}

// Reads the six gauges in level order lv0 to lv5, so index k of the list is level k and compares
// directly with a yes quota such as {3, 18, 15, 10, 6, 2}.
QList<int> gauges(const TForm1& form) {
    QList<int> v;
    for (const char* name : {"lv0", "lv1", "lv2", "lv3", "lv4", "lv5"}) v << child<TGauge>(form, name)->progress();
    return v;
}

// Stages of a run that reach() can bring a fresh, shown window to, each one step past the
// previous.
enum class RunStage {
    NotStarted,
    Started,
    Answering,
    Finished
};
// Ways closesFromEveryState closes the window; the two key ways act on whatever widget has the
// focus.
enum class CloseBy {
    QuitClick,
    CloseBox,
    SpaceOnQuit,
    EnterOnQuit
};

// Brings a shown window to the stage, answering every item no.
void reach(TForm1& form, RunStage stage) {
    // Each stage builds on the previous: Started presses idok only, Answering also presses nextwd
    // so the first item is on show, and Finished then answers all 120 items.
    if (stage == RunStage::NotStarted) return;
    click(child(form, "idok"));
    if (stage == RunStage::Started) return;
    click(child(form, "nextwd"));
    if (stage == RunStage::Finished) answer(form, 120, never);
}

}  // namespace

// The enums must be declared as metatypes to serve as QTest data columns and in QFETCH.
Q_DECLARE_METATYPE(RunStage)
Q_DECLARE_METATYPE(CloseBy)

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void idClickResetsIdentity();
    void wholeTestByClicks_data();
    void wholeTestByClicks();
    void gaugesFollowEachFullSet();
    void finishShowsScoresAndAnimates();
    void waitCursorDuringTheFinishOnly();
    void missingWordFileThenRetryWithNewCode();
    void yesToItemWithoutDigitLevel();
    void readOnlyResultsFileWhileAnimating();
    void responseTimesGoToTheItemLog();
    void closesFromEveryState_data();
    void closesFromEveryState();
};

// A click in the identity field replaces its contents with a single blank, and does so again after
// typing, so typed text always follows one leading blank.
void WindowTest::idClickResetsIdentity() {
    TForm1 form;
    QVERIFY(showActive(form));
    auto* id = child<QLineEdit>(form, "id");
    click(id);
    QCOMPARE(id->text(), QStringLiteral(" "));
    QTest::keyClicks(id, "Ann Lee");
    QCOMPARE(id->text(), QStringLiteral(" Ann Lee"));
    click(id);
    QCOMPARE(id->text(), QStringLiteral(" "));
}

// The expected record puts the level 1 to 5 yes counts after the test name and the level 0 count
// last: quota {3, 18, 15, 10, 6, 2} gives "18 15 10 6 2: 3".
void WindowTest::wholeTestByClicks_data() {
    QTest::addColumn<QString>("typedIdentity");   // typed after a click in the field; empty: not touched
    QTest::addColumn<QString>("pastedIdentity");  // pasted over the whole field; empty: none
    QTest::addColumn<QList<int>>("yesQuota");     // yes answers per level 0..5
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("all yes") << QString() << QString() << QList<int>{20, 20, 20, 20, 20, 20}
                             << QByteArray("Orla Fenwickham: 5000: 0: English 10K 20 20 20 20 20: 20 ");
    QTest::newRow("worked example") << QString() << QString() << QList<int>{3, 18, 15, 10, 6, 2}
                                    << QByteArray("Orla Fenwickham: 2550: 1850: English 10K 18 15 10 6 2: 3 ");
    QTest::newRow("typed identity, real words only")
        << "Ann Lee" << QString() << QList<int>{0, 20, 20, 20, 20, 20}
        << QByteArray(" Ann Lee: 5000: 5000: English 10K 20 20 20 20 20: 0 ");
    QTest::newRow("no yes at all") << QString() << QString() << QList<int>{0, 0, 0, 0, 0, 0}
                                   << QByteArray("Orla Fenwickham: 0: 0: English 10K 0 0 0 0 0: 0 ");
    // Controls would split the line for many readers; colons stay.
    QTest::newRow("pasted controls become blanks")
        << QString() << QStringLiteral("Ann\vLee\x1c: B\fC\x7f") << QList<int>{0, 0, 0, 0, 0, 0}
        << QByteArray("Ann Lee : B C : 0: 0: English 10K 0 0 0 0 0: 0 ");
}

// Runs a whole test through clicks alone, saying yes per level up to each row's quota, and checks
// the saved record and the two score buttons.
void WindowTest::wholeTestByClicks() {
    QFETCH(QString, typedIdentity);
    QFETCH(QString, pastedIdentity);
    QFETCH(QList<int>, yesQuota);
    QFETCH(QByteArray, record);
    ScopedWorkDir dir;
    writeWordFile();
    createResultsFile();
    TForm1 form;
    QVERIFY(showActive(form));
    auto* id = child<QLineEdit>(form, "id");
    // Typing happens only after a click, so the record carries the click's leading blank, as in "
    // Ann Lee".
    if (!typedIdentity.isEmpty()) {
        click(id);
        QTest::keyClicks(id, typedIdentity);
    }
    // Selecting all and pasting replaces the whole field, so a pasted identity has no leading
    // blank.
    if (!pastedIdentity.isEmpty()) {
        QGuiApplication::clipboard()->setText(pastedIdentity);
        id->selectAll();
        id->paste();
    }

    // After the start press only nextwd stays usable; the identity, file and code widgets are
    // locked for the run.
    click(child(form, "idok"));
    QVERIFY(child(form, "nextwd")->isEnabled());
    for (const char* name : {"id", "wdfiles", "code", "idok"}) QVERIFY2(!child(form, name)->isEnabled(), name);
    QCOMPARE(phaseCaption(form), symbol(symbols::kRightArrow));
    QCOMPARE(shownWord(form), std::string());

    // The first nextwd press hides the button for good and opens the yes/no answering.
    click(child(form, "nextwd"));
    QVERIFY(child(form, "nextwd")->isHidden());
    QVERIFY(child(form, "YES")->isEnabled() && child(form, "NO")->isEnabled());
    QCOMPARE(phaseCaption(form), symbol(symbols::kLeftRightArrow));
    // Code 9999 opens with field 2 of line 31.
    QCOMPARE(shownWord(form), numberedWord(31, 2, '2'));

    // The decide callback says yes to a word only while its level is below that level's quota;
    // levelOf yields a digit character, so subtracting '0' gives the quota index.
    std::map<int, int> yesGiven;
    std::set<std::string> seen;
    auto decide = [&](const std::string& word) {
        seen.insert(word);
        const int level = levelOf(word) - '0';
        if (yesGiven[level] >= yesQuota[level]) return false;
        ++yesGiven[level];
        return true;
    };
    // After 119 answers nothing is finished: the word panel is still up, rawscore is blank and the
    // results file is still empty.
    answer(form, 119, decide);
    QVERIFY(child(form, "Panel2")->isVisible());
    QCOMPARE(child<QPushButton>(form, "rawscore")->text(), QString());
    QCOMPARE(fileBytes(kResultsFilePath), QByteArray());
    // The 120th answer is the one that triggers the finish.
    answer(form, 1, decide);

    // 120 distinct words in the set means no item was shown twice.
    QCOMPARE(seen.size(), std::size_t{120});  // every item once
    QVERIFY(child(form, "Panel2")->isHidden());
    QVERIFY(child<QTimer>(form, "Timer1")->isActive());
    QCOMPARE(phaseCaption(form), symbol(symbols::kLeftRightArrow));
    // The gauges keep the counts before the adjustment.
    QCOMPARE(gauges(form), yesQuota);
    // The finish appends exactly one record followed by CRLF to the file, which was empty before.
    QCOMPARE(fileBytes(kResultsFilePath), record + "\r\n");
    // Score fields are counted from the end because pasted colons add fields at the front: "Ann
    // Lee : B C : 0: 0: ..." splits into six fields, and fields 2 and 3 are still the raw and
    // adjusted scores.
    const QList<QByteArray> fields = record.split(':');
    QCOMPARE(child<QPushButton>(form, "rawscore")->text(), QString::fromLatin1(fields.at(fields.size() - 4).trimmed()));
    QCOMPARE(child<QPushButton>(form, "adjscore")->text(), QString::fromLatin1(fields.at(fields.size() - 3).trimmed()));
}

// Yes to every real word and no to every level 0 word shows that the gauges move only once per six
// answers; in between they keep the last full set's counts.
void WindowTest::gaugesFollowEachFullSet() {
    ScopedWorkDir dir;
    writeWordFile();
    TForm1 form;
    QVERIFY(startAndShowFirstItem(form));
    auto realWordsOnly = [](const std::string& w) { return levelOf(w) != '0'; };
    const QList<int> zero{0, 0, 0, 0, 0, 0}, oneSet{0, 1, 1, 1, 1, 1}, twoSets{0, 2, 2, 2, 2, 2};
    answer(form, 5, realWordsOnly);
    QCOMPARE(gauges(form), zero);
    answer(form, 1, realWordsOnly);
    QCOMPARE(gauges(form), oneSet);
    answer(form, 5, realWordsOnly);
    QCOMPARE(gauges(form), oneSet);
    answer(form, 1, realWordsOnly);
    QCOMPARE(gauges(form), twoSets);
}

// Answering no to all 120 items gives raw and adjusted scores of 0, and the phase shows the
// left-right arrow before any tick.
void WindowTest::finishShowsScoresAndAnimates() {
    ScopedWorkDir dir;
    writeWordFile();
    TForm1 form;
    QVERIFY(startAndShowFirstItem(form));
    answer(form, 120, never);
    QVERIFY(child(form, "Panel2")->isHidden());
    QCOMPARE(child<QPushButton>(form, "rawscore")->text(), QStringLiteral("0"));
    QCOMPARE(child<QPushButton>(form, "adjscore")->text(), QStringLiteral("0"));
    QCOMPARE(phaseCaption(form), symbol(symbols::kLeftRightArrow));

    // Each tick shows the ring's next symbol, from its first, round and round.
    std::vector<std::string> shown;
    auto* phase = child<TLabel>(form, "phase");
    // Each timer tick records the phase caption, so shown holds one entry per tick.
    connect(child<QTimer>(form, "Timer1"), &QTimer::timeout, this, [&] { shown.push_back(phase->Caption()); });
    // Five ticks are needed so the fifth entry checks that the ring wraps back to kRing[0].
    QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 5, 10000);
    for (std::size_t i = 0; i < 5; ++i) QCOMPARE(shown[i], symbol(symbols::kRing[i % 4]));
    // The yellow area keeps its top-left corner in its frame.
    QCOMPARE(phase->pos(), QPoint(24, 232));
}

// The wait cursor must be set while the finish runs and removed once it is done.
void WindowTest::waitCursorDuringTheFinishOnly() {
    ScopedWorkDir dir;
    writeWordFile();
    createResultsFile();
    TForm1 form;
    QVERIFY(startAndShowFirstItem(form));
    answer(form, 119, never);
    // No override cursor is set during answering.
    QVERIFY(!QGuiApplication::overrideCursor());

    // The finish hides the word panel before it scores and saves.
    struct Watch : QObject {
        // Empty until the first Hide event; holds the cursor shape at that moment, with
        // ArrowCursor standing for no override.
        std::optional<Qt::CursorShape> shape;
        bool eventFilter(QObject*, QEvent* e) override {
            // Only the first Hide is recorded, so later hides cannot overwrite the shape seen
            // during the finish.
            if (e->type() == QEvent::Hide && !shape) {
                const QCursor* c = QGuiApplication::overrideCursor();
                shape = c ? c->shape() : Qt::ArrowCursor;
            }
            // Returning false lets the Hide event reach the panel as usual.
            return false;
        }
    } watch;
    child(form, "Panel2")->installEventFilter(&watch);
    // The 120th answer starts the finish, during which the panel hides.
    click(child(form, "NO"));
    const std::optional<Qt::CursorShape> duringFinish = watch.shape;
    QCOMPARE(duringFinish, std::optional<Qt::CursorShape>(Qt::WaitCursor));
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!fileBytes(kResultsFilePath).isEmpty());
}

void WindowTest::missingWordFileThenRetryWithNewCode() {
    ScopedWorkDir dir;
    TForm1 form;
    QVERIFY(showActive(form));
    // Starts true so the check below fails unless the callback ran and close() refused while the
    // error box was up.
    bool closedDuringBox = true;
    BoxCatcher catcher(0, [&] { closedDuringBox = form.close(); });
    auto* idok = child(form, "idok");
    click(idok);
    QCOMPARE(catcher.seen().count, 1);
    QCOMPARE(catcher.seen().text, QStringLiteral("Cannot open file q_vox_res/english10k.txt."));
    QCOMPARE(catcher.seen().title, kTitle);
    QCOMPARE(catcher.seen().icon, QMessageBox::Critical);
    QCOMPARE(catcher.seen().buttonCount, 1);
    // The window refuses to close while the error box is open.
    QVERIFY(!closedDuringBox);
    QVERIFY(form.isVisible());

    // The window is active again with the focus on the start button, so the
    // keyboard works at once: Space retries, and fails the same way.
    QCOMPARE(QApplication::activeWindow(), &form);
    QCOMPARE(focusName(), QStringLiteral("idok"));
    // Space on the focused start button retries and raises a second box with the same text.
    QTest::keyClick(idok, Qt::Key_Space);
    QCOMPARE(catcher.seen().count, 2);
    QCOMPARE(focusName(), QStringLiteral("idok"));

    // Nothing else has changed.
    for (const char* name : {"id", "code", "idok"}) QVERIFY2(child(form, name)->isEnabled(), name);
    QVERIFY(!child(form, "nextwd")->isEnabled());
    // The phase caption stays at the not-started symbol.
    QCOMPARE(phaseCaption(form), symbol(symbols::kRibbonDownLeft));
    QCOMPARE(form.run().state(), RunState::NotStarted);

    // With the file in place, the next press starts with the code shown now.
    writeWordFile();
    // Selecting the whole code field before typing replaces the code rather than appending to it.
    auto* code = child<QLineEdit>(form, "code");
    code->setFocus();
    code->selectAll();
    QTest::keyClicks(code, "0");
    click(idok);
    // The count stays at 2: once the word file exists the press raises no box.
    QCOMPARE(catcher.seen().count, 2);
    QCOMPARE(form.run().state(), RunState::Started);
    click(child(form, "nextwd"));
    // Code 0 opens with field 6 of line 70.
    QCOMPARE(shownWord(form), numberedWord(70, 6, '0'));
}

// A yes to an item whose level is not a digit raises an error box and leaves the run unchanged; a
// no on the same item still moves on.
void WindowTest::yesToItemWithoutDigitLevel() {
    ScopedWorkDir dir;
    // Field 5 holds an item whose level is "x"; field 6 is empty.
    writeBytes(kWordFilePath, wordFile(120, [](int n) { return numberedLine(n, "1234x"); }));
    TForm1 form;
    QVERIFY(startAndShowFirstItem(form));
    BoxCatcher catcher;

    int boxes = 0;
    bool sawX = false, sawEmpty = false;
    // Twelve answers must reach both the "x" item and the empty one.
    for (int answers = 0; answers < 12; ++answers) {
        const std::string level = form.run().currentLevel();
        if (level == "x" || level.empty()) {
            // Step and level counts are captured so the failed yes presses can be shown to change
            // neither.
            const int step = form.run().stepCount();
            const auto counts = form.run().levelCounts();
            for (int tries = 0; tries < 2; ++tries) {  // a second yes fails the same way
                click(child(form, "YES"));
                QCOMPARE(catcher.seen().count, ++boxes);
                QCOMPARE(catcher.seen().title, kTitle);
                QCOMPARE(catcher.seen().text, level == "x" ? QStringLiteral("'x' is not a valid integer value.")
                                                           : QStringLiteral("'' is not a valid integer value."));
                // After the box the word area is blank, yet both answer buttons stay enabled.
                QCOMPARE(shownWord(form), std::string());
                QVERIFY(child(form, "YES")->isEnabled() && child(form, "NO")->isEnabled());
                QCOMPARE(form.run().stepCount(), step);
                QVERIFY(form.run().levelCounts() == counts);
            }
            (level == "x" ? sawX : sawEmpty) = true;
            // No on the same item succeeds and advances the step by one.
            click(child(form, "NO"));
            QCOMPARE(form.run().stepCount(), step + 1);
            QCOMPARE(phaseCaption(form), symbol(symbols::kLeftRightArrow));
        } else {
            click(child(form, "YES"));
        }
    }
    // Both bad levels have to be met, or the loop checked nothing.
    QVERIFY(sawX && sawEmpty);
}

// As root, file permissions do not stop a write, so the test first checks that it can drop and
// regain its effective user id, and skips otherwise.
void WindowTest::readOnlyResultsFileWhileAnimating() {
    const bool root = ::geteuid() == 0;
    if (root) {
        if (::seteuid(65534) != 0) QSKIP("cannot drop the effective user id, so root writes any file");
        QCOMPARE(::seteuid(0), 0);
    }
    ScopedWorkDir dir;
    writeWordFile();
    createResultsFile();
    const QString path = QString::fromStdString(dir.path().string());
    // The work directory is left writable by its owner only, and the results file is made
    // read-only for everyone below.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    QVERIFY(QFile::setPermissions(QString::fromStdString(dir.file(kResultsFilePath)),
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    TForm1 form;
    QVERIFY(startAndShowFirstItem(form));
    // Yes to the first 119 items, so the last yes makes every answer yes and the raw score 5000.
    answer(form, 119, always);

    // While the box is open the scores are on show, the panel is gone, the
    // wait cursor is down again and the animation goes on behind the box.
    auto* timer = child<QTimer>(form, "Timer1");
    QString rawAtOpen, adjAtOpen;
    // busyAtOpen starts true so the check fails if the opening callback never ran.
    bool panelHidden = false, timerOn = false, busyAtOpen = true;
    std::string phaseAtOpen, phaseAtClose;
    int ticks = 0;
    auto countTicks = connect(timer, &QTimer::timeout, this, [&] { ++ticks; });
    // The first callback fills the ...AtOpen values and zeroes ticks, so ticks counts only later
    // timeouts; the second records the phase in phaseAtClose.
    BoxCatcher catcher(
        1600,
        [&] {
            rawAtOpen = child<QPushButton>(form, "rawscore")->text();
            adjAtOpen = child<QPushButton>(form, "adjscore")->text();
            panelHidden = child(form, "Panel2")->isHidden();
            timerOn = timer->isActive();
            busyAtOpen = QGuiApplication::overrideCursor() != nullptr;
            phaseAtOpen = phaseCaption(form);
            ticks = 0;
        },
        [&] { phaseAtClose = phaseCaption(form); });
    // The id is dropped only around the click that writes the file, so that write meets the
    // read-only file, and restored for the rest of the test.
    if (root) QCOMPARE(::seteuid(65534), 0);
    click(child(form, "YES"));
    if (root) QCOMPARE(::seteuid(0), 0);
    disconnect(countTicks);

    QCOMPARE(catcher.seen().count, 1);
    QCOMPARE(catcher.seen().title, kTitle);
    QCOMPARE(catcher.seen().text, QStringLiteral("File access denied."));
    QCOMPARE(catcher.seen().icon, QMessageBox::Critical);
    // All 120 yes gives raw 5000 and adjusted 0, both already on show when the box opens.
    QCOMPARE(rawAtOpen, QStringLiteral("5000"));
    QCOMPARE(adjAtOpen, QStringLiteral("0"));
    QVERIFY(panelHidden);
    QVERIFY(timerOn);
    // The wait cursor is gone before the box appears.
    QVERIFY(!busyAtOpen);
    QCOMPARE(phaseAtOpen, symbol(symbols::kLeftRightArrow));
    // At least one tick during the box and a changed caption show the animation ran behind it.
    QVERIFY(ticks >= 1);
    QVERIFY(phaseAtClose != symbol(symbols::kLeftRightArrow));
    // The failed write leaves the results file empty.
    QCOMPARE(fileBytes(kResultsFilePath), QByteArray());
    // Everything stays as it was, and the animation goes on.
    QVERIFY(timer->isActive());
    QCOMPARE(child<QPushButton>(form, "rawscore")->text(), QStringLiteral("5000"));
    const std::string now = phaseCaption(form);
    // The animation keeps going after the box closes.
    QTRY_VERIFY_WITH_TIMEOUT(phaseCaption(form) != now, 5000);
}

void WindowTest::responseTimesGoToTheItemLog() {
    ScopedWorkDir dir;
    writeWordFile();
    createItemLog();
    TForm1 form;
    QVERIFY(startAndShowFirstItem(form));
    // Items 1 to 60 are answered once they have been painted, by mouse, by
    // Space and by Enter in turn; items 61 to 120 before any paint.
    auto* yes = child(form, "YES");
    auto* no = child(form, "NO");
    for (int i = 0; i < 60; ++i) {
        // Processing events first lets the item be painted before it is answered.
        QCoreApplication::processEvents();
        // Answers cycle through a mouse click, Space on NO and Enter on YES.
        switch (i % 3) {
        case 0: click(i % 2 ? yes : no); break;
        case 1:
            no->setFocus();
            QTest::keyClick(no, Qt::Key_Space);
            break;
        default: yes->setFocus(); QTest::keyClick(yes, Qt::Key_Return);
        }
    }
    // These answers come with no event processing between them, so no item is painted first.
    answer(form, 60, never);

    // Lines end in CRLF, so splitting on LF leaves a CR on each row and an empty last element,
    // hence 122 parts.
    const QList<QByteArray> rows = fileBytes(kItemLogPath).split('\n');
    QCOMPARE(rows.size(), 122);  // header, 120 rows, nothing after the last line end
    QVERIFY(rows[0].endsWith(",rt_ms\r"));
    for (int position = 1; position <= 120; ++position) {
        // chopped(1) drops the CR, and the response time is the last comma field.
        const QByteArray rt = rows[position].chopped(1).split(',').last();
        if (position <= 60) {
            bool number = false;
            const double ms = rt.toDouble(&number);
            QVERIFY2(number && ms >= 0, rows[position].constData());
        } else {
            // Items answered before any paint get an empty response time.
            QVERIFY2(rt.isEmpty(), rows[position].constData());
        }
    }
}

void WindowTest::closesFromEveryState_data() {
    QTest::addColumn<RunStage>("stage");
    QTest::addColumn<CloseBy>("how");
    QTest::addColumn<QByteArray>("saved");
    // Only a finished run saves a record; every other stage leaves the results file empty.
    const QByteArray none, line("Orla Fenwickham: 0: 0: English 10K 0 0 0 0 0: 0 \r\n");
    QTest::newRow("not started, quit") << RunStage::NotStarted << CloseBy::QuitClick << none;
    QTest::newRow("not started, close box") << RunStage::NotStarted << CloseBy::CloseBox << none;
    QTest::newRow("at once, Space") << RunStage::NotStarted << CloseBy::SpaceOnQuit << none;
    QTest::newRow("at once, Enter") << RunStage::NotStarted << CloseBy::EnterOnQuit << none;
    QTest::newRow("started, quit") << RunStage::Started << CloseBy::QuitClick << none;
    QTest::newRow("started, close box") << RunStage::Started << CloseBy::CloseBox << none;
    QTest::newRow("answering, quit") << RunStage::Answering << CloseBy::QuitClick << none;
    QTest::newRow("answering, close box") << RunStage::Answering << CloseBy::CloseBox << none;
    QTest::newRow("finished, quit") << RunStage::Finished << CloseBy::QuitClick << line;
    QTest::newRow("finished, close box") << RunStage::Finished << CloseBy::CloseBox << line;
}

void WindowTest::closesFromEveryState() {
    QFETCH(RunStage, stage);
    QFETCH(CloseBy, how);
    QFETCH(QByteArray, saved);
    ScopedWorkDir dir;
    writeWordFile();
    createResultsFile();
    TForm1 form;
    QVERIFY(showActive(form));
    reach(form, stage);
    // At the Answering stage 50 items are answered no before closing.
    if (stage == RunStage::Answering) answer(form, 50, never);

    // The close is queued so it runs inside the event loop that exec() starts.
    QTimer::singleShot(0, &form, [&] {
        switch (how) {
        case CloseBy::QuitClick: click(child(form, "quit")); break;
        case CloseBy::CloseBox: form.close(); break;
        case CloseBy::SpaceOnQuit: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); break;
        case CloseBy::EnterOnQuit: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); break;
        }
    });
    // Guard: if the window does not close, exit(99) ends the loop and the check on exec() fails.
    QTimer::singleShot(10000, qApp, [] { QApplication::exit(99); });  // the window did not close
    // exec() returns 0 when the loop ends without the guard, as after the window closes.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!form.isVisible());
    // The file holds exactly the saved record, or nothing.
    QCOMPARE(fileBytes(kResultsFilePath), saved);
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
