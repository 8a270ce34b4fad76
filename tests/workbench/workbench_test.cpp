// The window over a results file: rows, problems, sort, filter, the live
// view of a growing file, and exports identical to the command line's.
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include "engine/results_file.h"
#include "engine/scoring.h"
#include "support.h"
#include "workbench/class_table.h"
#include "workbench/main_window.h"
#include "workbench/open_files.h"
#include "workbench/problems_pane.h"
#include "workbench/results_model.h"

using namespace qvox::workbench;
using qvox::testing::WorkDir;

class WorkbenchTest : public QObject {
    Q_OBJECT

private:
    // Opens q_vox_dat.txt of the working folder and waits for the table.
    static void open(MainWindow& w, const QString& file = QStringLiteral("q_vox_dat.txt")) {
        QSignalSpy loaded(&w, &MainWindow::loaded);
        w.openFiles({file});
        QVERIFY(loaded.wait(10000));
    }
    static QStringList column(MainWindow& w, Column c) {
        QStringList values;
        for (int r = 0; r < w.model().rowCount(); ++r)
            values << w.model().index(r, static_cast<int>(c)).data().toString();
        return values;
    }

    static int pdfPages(const QByteArray& pdf) {
        return static_cast<int>(
            QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void showsEveryRecordAndListsTheLinesThatAreNot() {
        WorkDir dir;
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"), qvox::testing::classFile());
        MainWindow w;
        open(w);
        QCOMPARE(column(w, Column::Identity),
                 (QStringList{"Orla Fenwickham", "Ben: Berg", QString::fromUtf8("Renée Costa"), "Dara Dahl", "Ivo Ito",
                              "Ana Abbott"}));
        QCOMPARE(column(w, Column::Line), (QStringList{"1", "2", "3", "5", "7", "9"}));
        QCOMPARE(column(w, Column::WordList).at(2), QStringLiteral("My own list"));
        // Orla's row, against the worked example.
        const QStringList orla{
            "1", "Orla Fenwickham", "2550",   "1850",   "English 10K", "18", "15", "10", "6", "2", "3", "51",
            "3", "0.5100",          "0.1500", "0.3600", "0.4235"};
        for (int c = 0; c < orla.size(); ++c) QCOMPARE(w.model().index(0, c + 1).data().toString(), orla[c]);
        // Flags as words, explained in the tooltip; undefined scores marked.
        QCOMPARE(column(w, Column::Flags).at(2), QStringLiteral("many false alarms"));
        QCOMPARE(column(w, Column::Flags).at(4), QStringLiteral("no discrimination, raw score mismatch"));
        QVERIFY(w.model()
                    .index(4, static_cast<int>(Column::Flags))
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains("edited by hand"));
        QCOMPARE(column(w, scoreColumn(qvox::results::Score::DeltaM)).at(4), QStringLiteral("–"));

        const ProblemsModel& problems = w.problemsPane()->model();
        QCOMPARE(problems.rowCount(), 2);
        QCOMPARE(problems.index(0, 1).data().toString(), QStringLiteral("6"));
        QCOMPARE(problems.index(1, 1).data().toString(), QStringLiteral("8"));
        QCOMPARE(problems.index(0, 2).data().toString(), QStringLiteral("not a result record"));
        QVERIFY(w.problemsPane()->windowTitle().contains("2 lines"));
        QVERIFY(w.windowTitle().contains("q_vox_dat.txt"));
        QCOMPARE(qvox::testing::fileBytes("q_vox_dat.txt"), qvox::testing::classFile());  // read, never written
    }

    void sortsByAnyColumnAndFiltersByIdentity() {
        WorkDir dir;
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"), qvox::testing::classFile());
        MainWindow w;
        open(w);
        QTableView* view = w.classTable()->view();
        view->sortByColumn(static_cast<int>(Column::Adjusted), Qt::DescendingOrder);
        QCOMPARE(column(w, Column::Adjusted), (QStringList{"5000", "2500", "1850", "1000", "1000", "0"}));
        QCOMPARE(column(w, Column::Identity).mid(3, 2),
                 (QStringList{"Ben: Berg", QString::fromUtf8("Renée Costa")}));  // ties keep file order
        view->sortByColumn(static_cast<int>(Column::Identity), Qt::AscendingOrder);
        QCOMPARE(column(w, Column::Identity).first(), QStringLiteral("Ana Abbott"));
        view->sortByColumn(static_cast<int>(scoreColumn(qvox::results::Score::DeltaM)),
                           Qt::AscendingOrder);  // undefined first
        QCOMPARE(column(w, scoreColumn(qvox::results::Score::DeltaM)).first(), QStringLiteral("–"));

        // Case and accents of the code page are folded; the filter waits for a pause.
        w.classTable()->filter()->setText(QString::fromUtf8("RENÉE"));
        QTRY_COMPARE(column(w, Column::Identity), QStringList{QString::fromUtf8("Renée Costa")});
        w.classTable()->filter()->setText(QStringLiteral("a"));
        QTRY_COMPARE(w.model().rowCount(), 4);  // not Ben Berg, not Ivo Ito
        w.classTable()->filter()->clear();
        QTRY_COMPARE(w.model().rowCount(), 6);
    }

    void appendedRecordsAppearInPlaceKeepingSelectionAndSort() {
        WorkDir dir;
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"), qvox::testing::classFile());
        MainWindow w;
        open(w);
        // In file order a new record comes last.
        qvox::appendResultLine("q_vox_dat.txt", qvox::recordForCounts("Yan Yu", "English 10K", {0, 1, 1, 1, 1, 1}));
        QTRY_COMPARE_WITH_TIMEOUT(w.model().rowCount(), 7, 1000);
        QCOMPARE(column(w, Column::Identity).last(), QStringLiteral("Yan Yu"));
        QCOMPARE(column(w, Column::Line).last(), QStringLiteral("10"));

        QTableView* view = w.classTable()->view();
        view->sortByColumn(static_cast<int>(Column::Raw), Qt::DescendingOrder);
        view->selectRow(1);  // by raw: Ivo 9999, Ana 5000, Renée 4000, Dara 3000, Orla 2550, Ben 1000
        QCOMPARE(w.classTable()->selectedRecords(), std::vector<std::size_t>{5});  // Ana

        QSignalSpy appended(&w, &MainWindow::recordsAppended);
        qvox::appendResultLine("q_vox_dat.txt",
                               qvox::recordForCounts("Zoe Zeller", "English 10K", {1, 16, 16, 16, 16, 16}));
        QTRY_COMPARE_WITH_TIMEOUT(w.model().rowCount(), 8, 1000);
        // Raw 4000 like Renée's: after hers, as in file order.
        QCOMPARE(column(w, Column::Identity).at(3), QStringLiteral("Zoe Zeller"));
        QCOMPARE(column(w, Column::Line).at(3), QStringLiteral("11"));
        QCOMPARE(appended.count(), 1);
        QCOMPARE(w.classTable()->selectedRecords(), std::vector<std::size_t>{5});
        QCOMPARE(view->selectionModel()->selectedRows().first().row(), 1);

        // A line that is not a record goes to the problems pane, numbered on.
        qvox::testing::appendFile("q_vox_dat.txt", "garbage\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(w.problemsPane()->model().rowCount(), 3, 1000);
        QCOMPARE(w.problemsPane()->model().index(2, 1).data().toString(), QStringLiteral("12"));
    }

    void aTruncatedOrReplacedFileIsReadAgain() {
        WorkDir dir;
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"), qvox::testing::classFile());
        MainWindow w;
        open(w);
        QSignalSpy loaded(&w, &MainWindow::loaded);
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"),
                                 "Ana Abbott: 5000: 5000: English 10K 20 20 20 20 20: 0 \r\n");
        QVERIFY(loaded.wait(3000));
        QCOMPARE(w.model().rowCount(), 1);
        QCOMPARE(w.problemsPane()->model().rowCount(), 0);

        // Replaced by another file under the same name (a copy, an editor's save).
        qvox::testing::writeFile(QStringLiteral("other.txt"), qvox::testing::classFile());
        QVERIFY(QFile::remove("q_vox_dat.txt"));
        QVERIFY(QFile::rename("other.txt", "q_vox_dat.txt"));
        QVERIFY(loaded.wait(3000));
        QCOMPARE(w.model().rowCount(), 6);
    }

    void aLastLineWithoutItsEndCountsAndIsReadAgainWhenItGrows() {
        WorkDir dir;
        // A hand edit left the last line without CR LF; the next test's append continues that line.
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"),
                                 "Ana Abbott: 5000: 5000: English 10K 20 20 20 20 20: 0 ");
        MainWindow w;
        open(w);
        QCOMPARE(w.model().rowCount(), 1);
        QSignalSpy loaded(&w, &MainWindow::loaded);
        qvox::appendResultLine("q_vox_dat.txt", qvox::recordForCounts("Ben Berg", "English 10K", {0, 4, 4, 4, 4, 4}));
        QVERIFY(loaded.wait(3000));
        // Read from the right, the joined line is one record whose identity holds the first.
        QCOMPARE(column(w, Column::Identity),
                 QStringList{"Ana Abbott: 5000: 5000: English 10K 20 20 20 20 20: 0 Ben Berg"});
        QCOMPARE(column(w, Column::Raw), QStringList{"1000"});
    }

    void remembersItsSizeAndLastFolder() {
        WorkDir dir;
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"), qvox::testing::classFile());
        {
            MainWindow w;
            w.resize(900, 600);
            w.show();
            open(w);
            w.close();
        }
        MainWindow again;
        QCOMPARE(again.width(), 900);  // the offscreen platform may add a frame's height
        QVERIFY(again.height() >= 600 && again.height() < 700);
        QCOMPARE(QSettings().value("lastFolder").toString(), QDir::current().absolutePath());
    }

    void exportsTheTableAsTheCommandLineDoes() {
        WorkDir dir;
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"), qvox::testing::classFile());
        MainWindow w;
        open(w);
        const qvox::testing::ProgramRun csv = qvox::testing::runResults({"--csv", "q_vox_dat.txt"});
        QCOMPARE(csv.status, 0);
        QCOMPARE(w.exportCsv(QStringLiteral("all.csv"), false), QString());
        QCOMPARE(qvox::testing::fileBytes("all.csv"), QByteArray::fromStdString(csv.out));

        // The selection: the header and the selected rows, in table order.
        w.classTable()->view()->selectRow(0);
        w.classTable()->view()->selectionModel()->select(w.model().index(3, 0),
                                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(w.exportCsv(QStringLiteral("some.csv"), true), QString());
        const QList<QByteArray> lines = QByteArray::fromStdString(csv.out).split('\n');
        QCOMPARE(qvox::testing::fileBytes("some.csv"), lines[0] + '\n' + lines[1] + '\n' + lines[4] + '\n');

        // Never over a file it reads.
        QVERIFY(!w.exportCsv(QStringLiteral("./q_vox_dat.txt"), false).isEmpty());
        QCOMPARE(qvox::testing::fileBytes("q_vox_dat.txt"), qvox::testing::classFile());
    }

    void writesTakerAndClassReports() {
        WorkDir dir;
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"), qvox::testing::classFile());
        MainWindow w;
        open(w);
        w.classTable()->view()->selectRow(0);
        QCOMPARE(w.takerReportsPdf(QStringLiteral("taker.pdf")), QString());
        QCOMPARE(w.classReportPdf(QStringLiteral("class.pdf")), QString());
        for (const char* name : {"taker.pdf", "class.pdf"}) {
            const QByteArray pdf = qvox::testing::fileBytes(name);
            QVERIFY2(pdf.startsWith("%PDF-") && pdf.contains("%%EOF"), name);
        }
        // One page per selected taker; the class report adds the roster page.
        QCOMPARE(pdfPages(qvox::testing::fileBytes("taker.pdf")), 1);
        QCOMPARE(pdfPages(qvox::testing::fileBytes("class.pdf")), 2);
        QVERIFY(!w.classReportPdf(QStringLiteral("q_vox_dat.txt")).isEmpty());
        QCOMPARE(qvox::testing::fileBytes("q_vox_dat.txt"), qvox::testing::classFile());
    }
};

QTEST_MAIN(WorkbenchTest)
#include "workbench_test.moc"
