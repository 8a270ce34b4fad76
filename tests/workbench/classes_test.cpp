// Several classes open at once: each file's figures apart, side by side and
// in the class report, the same as with that file open alone.
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include "engine/results_file.h"
#include "engine/scoring.h"
#include "support.h"
#include "workbench/class_page.h"
#include "workbench/class_table.h"
#include "workbench/items_page.h"
#include "workbench/live_tests.h"
#include "workbench/main_window.h"
#include "workbench/profile_page.h"
#include "workbench/results_model.h"

using namespace qvox::workbench;
namespace reports = qvox::reports;
namespace results = qvox::results;
using qvox::testing::WorkDir;
using qvox::results::Score;

namespace {

QByteArray records(const std::vector<std::pair<std::string, qvox::LevelCounts>>& takers) {
    QByteArray out;
    for (const auto& [who, counts] : takers)
        out += QByteArray::fromStdString(qvox::recordForCounts(who, "English 10K", counts)) + "\r\n";
    return out;
}

// The figures of one class that its panel, its report section and the file
// opened alone must agree on.
struct Figures {
    std::size_t records;
    std::int64_t adjustedN;
    double adjustedMean;
    double adjustedMedian;
    std::int64_t manyFalseAlarms;
    bool operator==(const Figures&) const = default;
};

Figures figures(const results::ClassStats& s) {
    const auto& d = s.summary().distribution(Score::Adjusted);
    return {s.records(), d.count(), d.mean().value_or(-1), d.median().value_or(-1),
            s.summary().flagged(qvox::kFlagFalseAlarmsHigh)};
}

using qvox::testing::itemLogRows;
using qvox::testing::kItemLogHeader;

QStringList column(MainWindow& w, Column c) {
    QStringList values;
    for (int r = 0; r < w.model().rowCount(); ++r) values << w.model().index(r, static_cast<int>(c)).data().toString();
    return values;
}

}  // namespace

class ClassesTest : public QObject {
    Q_OBJECT

    // 7a: three takers, one of them flagged; 7b: two strong takers.
    static void writeTwoClasses() {
        QVERIFY(QDir().mkpath("7a") && QDir().mkpath("7b"));
        qvox::testing::writeFile(QStringLiteral("7a/q_vox_dat.txt"),
                                 records({{"Ana", {1, 10, 8, 6, 4, 2}},
                                          {"Ben", {9, 20, 20, 20, 20, 20}},
                                          {"Cy", {0, 12, 12, 9, 9, 3}}}));
        qvox::testing::writeFile(QStringLiteral("7b/q_vox_dat.txt"),
                                 records({{"Dee", {0, 20, 19, 18, 17, 16}}, {"Eli", {2, 18, 18, 15, 12, 10}}}));
    }

    static void open(MainWindow& w, const QStringList& files) {
        QSignalSpy loaded(&w, &MainWindow::loaded);
        w.openFiles(files);
        QVERIFY(loaded.wait(10000));
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The statistics counted while the files are read are those of the
    // switch as it stands when they arrive, turned before or during the read.
    void theStatisticsCountedWhileReadingFollowTheSwitch() {
        WorkDir dir;
        writeTwoClasses();
        const QStringList files = {"7a/q_vox_dat.txt", "7b/q_vox_dat.txt"};
        for (const bool turnedDuringRead : {false, true}) {
            MainWindow w;
            if (!turnedDuringRead) w.setLeaveOutFlagged(true);
            QSignalSpy loaded(&w, &MainWindow::loaded);
            w.openFiles(files);
            if (turnedDuringRead) w.setLeaveOutFlagged(true);  // the read's result is still on its way
            QVERIFY(loaded.wait(10000));
            QCOMPARE(w.stats().records(), std::size_t{4});
            QCOMPARE(w.stats().leftOut().size(), std::size_t{1});
            QCOMPARE(w.classes()[0].stats->records(), std::size_t{2});
            QCOMPARE(w.classes()[1].stats->records(), std::size_t{2});
            w.setLeaveOutFlagged(false);
            QCOMPARE(w.stats().records(), std::size_t{5});
            QCOMPARE(w.classes()[0].stats->records(), std::size_t{3});
        }
    }

    void eachClassHasItsOwnFiguresSideBySide() {
        WorkDir dir;
        writeTwoClasses();
        qvox::testing::writeFile(QStringLiteral("7a/q_vox_items.csv"),
                                 kItemLogHeader + itemLogRows("2026-12-01T08:30:00Z", "Ana", 17, {1, 10, 8, 6, 4, 2}));
        qvox::testing::writeFile(QStringLiteral("7b/q_vox_items.csv"),
                                 kItemLogHeader + itemLogRows("2026-12-02T10:00:00Z", "Dee", 4, {0, 20, 19, 18, 17, 16}));
        std::vector<Figures> alone;
        for (const char* file : {"7a/q_vox_dat.txt", "7b/q_vox_dat.txt"}) {
            MainWindow w;
            open(w, {file});
            QVERIFY(w.classes().empty());  // one file: the class as a whole
            alone.push_back(figures(w.stats()));
        }
        QVERIFY(!(alone[0] == alone[1]));

        MainWindow w;
        open(w, {"7a/q_vox_dat.txt", "7b/q_vox_dat.txt"});
        std::vector<reports::ClassPart> parts = w.classes();
        QCOMPARE(parts.size(), std::size_t{2});
        QCOMPARE(parts[0].name, QStringLiteral("7a/q_vox_dat.txt"));
        QCOMPARE(figures(*parts[0].stats), alone[0]);
        QCOMPARE(figures(*parts[1].stats), alone[1]);
        QCOMPARE(w.stats().records(), std::size_t{5});

        // The class tab: a panel per class, its table the class's own.
        w.tabs()->setCurrentWidget(w.classPage());
        ClassPage* page = w.classPage();
        QCOMPARE(page->panels(), 2);
        const int adjusted = static_cast<int>(Score::Adjusted);
        for (int k = 0; k < 2; ++k) {
            QVERIFY(page->panel(k)->title()->text().startsWith(parts[static_cast<std::size_t>(k)].name));
            QCOMPARE(page->panel(k)->scoresTable()->item(adjusted, 1)->text(),
                     QString::number(alone[static_cast<std::size_t>(k)].adjustedN));
        }
        // All together, then one class alone.
        page->chooser()->setCurrentIndex(ClassPage::Together);
        emit page->chooser()->activated(ClassPage::Together);
        QCOMPARE(page->panels(), 1);
        QCOMPARE(page->scoresTable()->item(adjusted, 1)->text(), QStringLiteral("5"));
        page->chooser()->setCurrentIndex(ClassPage::FirstClass + 1);
        emit page->chooser()->activated(ClassPage::FirstClass + 1);
        QCOMPARE(page->scoresTable()->item(adjusted, 1)->text(), QStringLiteral("2"));

        // The items view: each class's item log a choice away.
        QComboBox* logs = w.itemsPage()->logChooser();
        QCOMPARE(logs->count(), 2);
        QVERIFY(w.itemsPage()->path().endsWith("7a/q_vox_items.csv"));
        QCOMPARE(w.itemsPage()->formsTable()->item(0, 0)->text(), QStringLiteral("17"));
        logs->setCurrentIndex(1);
        emit logs->activated(1);
        QVERIFY(w.itemsPage()->path().endsWith("7b/q_vox_items.csv"));
        QCOMPARE(w.itemsPage()->formsTable()->item(0, 0)->text(), QStringLiteral("4"));

        // The profile: a chart per class.
        w.tabs()->setCurrentWidget(w.profilePage());
        QCOMPARE(w.profilePage()->charts(), 2);

        // Leaving out the flagged changes 7a's figures only, and asking again counts nobody twice.
        w.setLeaveOutFlagged(true);
        parts = w.classes();
        QCOMPARE(parts[0].stats->records(), std::size_t{2});
        QCOMPARE(figures(*parts[1].stats), alone[1]);
        QCOMPARE(w.stats().records(), std::size_t{4});
        QCOMPARE(w.stats().records(), std::size_t{4});
        w.setLeaveOutFlagged(false);

        // A record appended to 7b joins 7b's figures only.
        qvox::appendResultLine("7b/q_vox_dat.txt", qvox::recordForCounts("Fay", "English 10K", {0, 5, 5, 5, 5, 5}));
        QTRY_COMPARE_WITH_TIMEOUT(w.model().rowCount(), 6, 2000);
        parts = w.classes();
        QCOMPARE(figures(*parts[0].stats), alone[0]);
        QCOMPARE(parts[1].stats->records(), std::size_t{3});

        // Taker reports for a taker of each class: a page each.
        w.classTable()->view()->selectRow(0);
        w.classTable()->view()->selectionModel()->select(w.model().index(4, 0),
                                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(w.takerReportsPdf(QStringLiteral("takers.pdf")), QString());
        QCOMPARE(static_cast<int>(QString::fromLatin1(qvox::testing::fileBytes("takers.pdf"))
                                      .count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")))),
                 2);

        // The class report: a section per class (summary, the reliability of
        // its scores from its item log, takers), then the glossary.
        QCOMPARE(w.classReportPdf(QStringLiteral("classes.pdf")), QString());
        const QByteArray pdf = qvox::testing::fileBytes("classes.pdf");
        QCOMPARE(static_cast<int>(QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")))),
                 7);
    }

    // While the window is open the test appends a result line and then its
    // item rows: the record's finish time and form follow, whichever of the
    // two files the window reads first.
    void recordsAppendedLiveGetTheirTestFromTheGrowingItemLog() {
        WorkDir dir;
        const qvox::LevelCounts ana{1, 10, 8, 6, 4, 2}, ben{0, 12, 12, 9, 9, 3};
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"), records({{"Ana", ana}}));
        qvox::testing::writeFile(QStringLiteral("q_vox_items.csv"),
                                 kItemLogHeader + itemLogRows("2026-12-01T08:30:00Z", "Ana", 17, ana));
        MainWindow w;
        open(w, {"q_vox_dat.txt"});
        QCOMPARE(column(w, Column::Finished), QStringList{"2026-12-01T08:30:00Z"});
        // Latest first: a row moves to its place when its time arrives.
        w.classTable()->view()->sortByColumn(static_cast<int>(Column::Finished), Qt::DescendingOrder);

        // The line first: the cells wait for the rows.
        qvox::appendResultLine("q_vox_dat.txt", qvox::recordForCounts("Ben", "English 10K", ben));
        QTRY_COMPARE_WITH_TIMEOUT(w.model().rowCount(), 2, 2000);
        QCOMPARE(column(w, Column::Identity), (QStringList{"Ana", "Ben"}));
        QCOMPARE(column(w, Column::Code), (QStringList{"17", ""}));
        qvox::testing::appendFile("q_vox_items.csv", itemLogRows("2026-12-01T08:41:00Z", "Ben", 4, ben));
        QTRY_COMPARE_WITH_TIMEOUT(column(w, Column::Code), (QStringList{"4", "17"}), 2000);
        QCOMPARE(column(w, Column::Finished), (QStringList{"2026-12-01T08:41:00Z", "2026-12-01T08:30:00Z"}));

        // Ana's retake with the very same counts, the rows read first: the
        // record takes the new test, not her first one.
        qvox::testing::appendFile("q_vox_items.csv", itemLogRows("2026-12-01T09:02:00Z", "Ana", 9, ana));
        w.followedTests().checkNow();
        qvox::appendResultLine("q_vox_dat.txt", qvox::recordForCounts("Ana", "English 10K", ana));
        QTRY_COMPARE_WITH_TIMEOUT(w.model().rowCount(), 3, 2000);
        QCOMPARE(column(w, Column::Code), (QStringList{"9", "4", "17"}));
        QCOMPARE(column(w, Column::Attempt), (QStringList{"2 of 2", "", "1 of 2"}));

        // What is shown live is what a fresh read of the two files shows.
        MainWindow again;
        open(again, {"q_vox_dat.txt"});
        again.classTable()->view()->sortByColumn(static_cast<int>(Column::Finished), Qt::DescendingOrder);
        QCOMPARE(column(again, Column::Finished), column(w, Column::Finished));
    }

    // An item log put beside the file while the window is open (the test
    // writes one only where it exists): the files are read again with it.
    void anItemLogCreatedLaterGivesTheDates() {
        WorkDir dir;
        const qvox::LevelCounts ana{1, 10, 8, 6, 4, 2};
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"), records({{"Ana", ana}}));
        MainWindow w;
        open(w, {"q_vox_dat.txt"});
        QCOMPARE(column(w, Column::Code), QStringList{""});
        QSignalSpy loaded(&w, &MainWindow::loaded);
        qvox::testing::writeFile(QStringLiteral("q_vox_items.csv"),
                                 kItemLogHeader + itemLogRows("2026-12-01T08:30:00Z", "Ana", 17, ana));
        w.followedTests().checkNow();
        QVERIFY(loaded.wait(3000));
        QCOMPARE(column(w, Column::Code), QStringList{"17"});
    }
};

QTEST_MAIN(ClassesTest)
#include "classes_test.moc"
