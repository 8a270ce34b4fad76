// The window over a results file: rows, problems, sort, filter, the live
// view of a growing file, and exports identical to the command line's.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QScreen>
#include <QItemSelectionModel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QTimer>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include "engine/codepage.h"
#include "engine/results_file.h"
#include "engine/scoring.h"
#include "results/class_summary.h"
#include "support.h"
#include "workbench/class_table.h"
#include "workbench/items_page.h"
#include "workbench/print_document.h"
#include "workbench/paper_form_dialog.h"
#include "workbench/main_window.h"
#include "workbench/open_files.h"
#include "workbench/problems_pane.h"
#include "reports/class_report.h"
#include "reports/taker_report.h"
#include "workbench/results_model.h"

using namespace qvox::workbench;
namespace reports = qvox::reports;
namespace results = qvox::results;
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

    // Closes the message boxes the window opens while the test waits.
    static void dismissBoxes(QObject* owner) {
        auto* timer = new QTimer(owner);
        QObject::connect(timer, &QTimer::timeout, [] {
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
        timer->start(20);
    }

    // Every name in the working folder with its bytes.
    static QMap<QString, QByteArray> folder() {
        QMap<QString, QByteArray> files;
        for (const QString& name : QDir::current().entryList(QDir::Files | QDir::System | QDir::Hidden))
            files[name] = QFileInfo(name).isFile() ? qvox::testing::fileBytes(name) : QByteArray("<not a file>");
        return files;
    }

    // Every way the window writes a PDF, each writing to the path it is given.
    using Outputs = std::vector<std::pair<const char*, std::function<QString(const QString&)>>>;
    static Outputs pdfOutputs(MainWindow& w) {
        return {
            {"taker reports", [&w](const QString& p) { return w.takerReportsPdf(p); }},
            {"class report", [&w](const QString& p) { return w.classReportPdf(p); }},
            {"paper form",
             [&w](const QString& p) {
                 PaperFormPdfDialog dialog(QDir::currentPath(), &w, w.openPaths());
                 dialog.wordFile()->setText(QStringLiteral(QVOX_WORD_FILE));
                 dialog.output()->setText(p);
                 return dialog.save();
             }},
            {"print to a file",
             [&w](const QString& p) {
                 QPrinter printer(QPrinter::HighResolution);
                 printer.setOutputFileName(p);
                 return printTo(printer, reports::classReport(w.model().store(), w.stats(), w.model().visibleRecords()),
                                w.openPaths());
             }},
        };
    }

    // A class with a retake under a name typed once with a leading blank,
    // the item log beside it holding both of Ana's tests but not Ben's, and
    // Ben flagged (many false alarms). Returns the counts of Ana's first test.
    static qvox::LevelCounts writeAnaAndBen() {
        const qvox::LevelCounts first{1, 10, 8, 6, 4, 2}, second{0, 15, 12, 10, 8, 6}, ben{9, 20, 20, 20, 20, 20};
        QByteArray results;
        for (const auto& [who, counts] : {std::pair{" Ana", first}, std::pair{"Ben", ben}, std::pair{"ana ", second}})
            results += QByteArray::fromStdString(qvox::recordForCounts(who, "English 10K", counts)) + "\r\n";
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"), results);
        const auto rows = qvox::testing::itemLogRows;
        qvox::testing::writeFile(QStringLiteral("q_vox_items.csv"),
                                  "finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms\r\n" +
                                      rows("2026-12-01T08:30:00Z", " Ana", 17, first) +
                                      rows("2026-12-08T08:31:00Z", "ana ", 4, second));
        return first;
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

    void aFileRewrittenFromTheStartIsReadAgain() {
        WorkDir dir;
        QByteArray eight, ten;
        for (int i = 1; i <= 8; ++i)
            eight += QByteArray::fromStdString(qvox::recordForCounts("Old " + std::to_string(i), "English 10K", {0, 1, 1, 1, 1, 1})) + "\r\n";
        for (int i = 1; i <= 10; ++i)
            ten += QByteArray::fromStdString(qvox::recordForCounts("New " + std::to_string(i), "English 10K", {0, 2, 2, 2, 2, 2})) + "\r\n";
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"), eight);
        MainWindow w;
        open(w);
        QSignalSpy loaded(&w, &MainWindow::loaded);
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"), ten);  // the same file, longer
        QVERIFY(loaded.wait(3000));
        QCOMPARE(w.model().rowCount(), 10);
        QCOMPARE(column(w, Column::Identity).first(), QStringLiteral("New 1"));
        QCOMPARE(column(w, Column::Line).last(), QStringLiteral("10"));
    }

    // The window's thread never waits on a FIFO: opened from the command line
    // it is refused, and put in place of the open file it counts as gone.
    void aFifoNeverFreezesTheWindow() {
        WorkDir dir;
        QCOMPARE(::mkfifo("fifo.txt", 0600), 0);
        {
            MainWindow w;
            dismissBoxes(&w);
            open(w, QStringLiteral("fifo.txt"));
            QCOMPARE(w.model().rowCount(), 0);
            QVERIFY(w.close());
        }
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"), qvox::testing::classFile());
        MainWindow w;
        open(w);
        QCOMPARE(::rename("fifo.txt", "q_vox_dat.txt"), 0);
        w.followed().checkNow();
        QTRY_VERIFY(w.findChild<QLabel*>("status")->text().contains("no longer there"));
        QCOMPARE(w.model().rowCount(), 6);
        QVERIFY(w.close());
    }

    void aFileNamedTwiceIsReadOnce() {
        WorkDir dir;
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"), qvox::testing::classFile());
        QVERIFY(QFile::link(QStringLiteral("q_vox_dat.txt"), QStringLiteral("link.txt")));
        MainWindow w;
        QSignalSpy loaded(&w, &MainWindow::loaded);
        w.openFiles({"q_vox_dat.txt", "./q_vox_dat.txt", "link.txt"});
        QVERIFY(loaded.wait(10000));
        QCOMPARE(w.model().rowCount(), 6);
        QCOMPARE(w.openPaths(), QStringList{"q_vox_dat.txt"});
        QVERIFY(w.findChild<QLabel*>("status")->text().contains("link.txt is the same file as q_vox_dat.txt"));
    }

    void remembersItsSizeAndLastFolder() {
        WorkDir dir;
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"), qvox::testing::classFile());
        {
            MainWindow w;
            w.resize(700, 500);
            w.show();
            open(w);
            w.close();
        }
        MainWindow again;
        QCOMPARE(again.width(), 700);  // the offscreen platform may add a frame's height
        QVERIFY(again.height() >= 500);
        // A size remembered on a larger screen is cut to this one.
        {
            MainWindow w;
            w.resize(3000, 2000);
            w.show();
            w.close();
        }
        MainWindow large;
        const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
        QVERIFY2(large.width() <= room.width() && large.height() <= room.height(),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4").arg(large.width()).arg(large.height()).arg(room.width()).arg(room.height())));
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

    }

    // Nothing the window writes may go over a file it reads: the results
    // files and the item log alike, by any name for them.
    void noOutputGoesOverAnOpenFile() {
        WorkDir dir;
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"), qvox::testing::classFile());
        const QByteArray log = "finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms\r\n"
                               "2026-12-17T09:15:02Z,Ana,17,English 10K,1,1,lantern,1,yes,812.5\r\n";
        qvox::testing::writeFile(QStringLiteral("q_vox_items.csv"), log);
        QVERIFY(QFile::link(QStringLiteral("q_vox_items.csv"), QStringLiteral("log-link.csv")));
        MainWindow w;
        open(w);
        QVERIFY(w.itemsPage()->hasLog());
        w.classTable()->view()->selectRow(0);
        const auto before = folder();
        Outputs outputs = pdfOutputs(w);
        outputs.emplace_back("csv", [&](const QString& p) { return w.exportCsv(p, false); });
        outputs.emplace_back("csv of the selection", [&](const QString& p) { return w.exportCsv(p, true); });
        for (const auto& [what, write] : outputs)
            for (const QString target : {"q_vox_dat.txt", "./q_vox_items.csv", "log-link.csv"}) {
                const QString error = write(target);
                QVERIFY2(error.contains("is open in this window"), qPrintable(QString("%1 over %2: %3").arg(what, target, error)));
            }
        QCOMPARE(folder(), before);
    }

    // A PDF cut short (here by the file-size limit, as by a full disk) is a
    // failure with its reason, and the file it would have replaced stays.
    void aPdfThatCannotBeWrittenWholeKeepsTheOldFile() {
        WorkDir dir;
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"), qvox::testing::classFile());
        MainWindow w;
        open(w);
        w.classTable()->view()->selectRow(0);
        const Outputs outputs = pdfOutputs(w);
        const QByteArray old = "%PDF-1.4 last week's report\n%%EOF\n";
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        for (const auto& [what, write] : outputs) {
            qvox::testing::writeFile(QStringLiteral("report.pdf"), old);
            const auto before = folder();
            const rlimit small{4096, saved.rlim_max};
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
            const QString error = write(QStringLiteral("report.pdf"));
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &saved), 0);
            QVERIFY2(!error.isEmpty(), what);
            QCOMPARE(folder(), before);
            QCOMPARE(write(QStringLiteral("report.pdf")), QString());  // and without the limit it is written
            QVERIFY2(qvox::testing::fileBytes("report.pdf").startsWith("%PDF-1.") &&
                         qvox::testing::fileBytes("report.pdf") != old, what);
        }
        ::signal(SIGXFSZ, SIG_DFL);
    }

    // The taker report's sentence for the learner is the page's English one,
    // taken from the page's message file: levels by adjusted score, the note
    // on made-up words from two of them on, numbers as the report writes them.
    void theLearnersSentenceIsThePagesEnglish() {
        QFile file(QStringLiteral(QVOX_ENGLISH_MESSAGES));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject texts = QJsonDocument::fromJson(file.readAll()).object();
        const auto text = [&](const char* key, const QString& adjusted, int madeUp) {
            return texts.value(QLatin1String(key)).toString().replace(QStringLiteral("{adjusted}"), adjusted)
                .replace(QStringLiteral("{made_up}"), QString::number(madeUp));
        };
        struct Case {
            std::int32_t raw, adjusted, madeUp;
            QString expected;
        };
        const Case cases[] = {
            {5000, 5000, 0, text("result.high", QStringLiteral("5,000"), 0)},
            {4100, 4000, 1, text("result.high", QStringLiteral("4,000"), 1)},
            {4000, 3999, 0, text("result.good", QStringLiteral("3,999"), 0)},
            {3000, 2500, 2, text("result.good", QStringLiteral("2,500"), 2) + ' ' + text("result.madeup", {}, 2)},
            {1500, 1000, 0, text("result.some", QStringLiteral("1,000"), 0)},
            {3300, 250, 13, text("result.few", QStringLiteral("250"), 13) + ' ' + text("result.madeup", {}, 13)},
            {0, 0, 0, text("result.few", QStringLiteral("0"), 0)},
        };
        for (const Case& c : cases) {
            QVERIFY(!c.expected.startsWith(' ') && !c.expected.contains(QStringLiteral("{")));
            QCOMPARE(qvox::reports::learnerSentenceText(c.raw, c.adjusted, c.madeUp), c.expected);
        }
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
        // One page per selected taker; the class report adds the roster page
        // and the glossary.
        QCOMPARE(pdfPages(qvox::testing::fileBytes("taker.pdf")), 1);
        QCOMPARE(pdfPages(qvox::testing::fileBytes("class.pdf")), 3);
        QVERIFY(!w.classReportPdf(QStringLiteral("q_vox_dat.txt")).isEmpty());
        QCOMPARE(qvox::testing::fileBytes("q_vox_dat.txt"), qvox::testing::classFile());
    }

    // Names the line's code page lacks: the item log of the second form keeps
    // them as typed, and two of them that the line makes "???" are two
    // takers, not one taker's retake; two tests of one name in one second
    // are two tests.
    void showsNamesAsTypedAndKeepsTestsApart() {
        WorkDir dir;
        const qvox::LevelCounts a{1, 10, 8, 6, 4, 2}, b{0, 15, 12, 10, 8, 6}, c{2, 12, 11, 10, 9, 8};
        const QByteArray wang = "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E", li = "\xE6\x9D\x8E\xE5\xB0\x8F\xE7\xBA\xA2";
        QByteArray results;
        for (const auto& [who, counts] : {std::pair{"???", a}, std::pair{"???", b}, std::pair{"Bo", c}, std::pair{"Bo", a}})
            results += QByteArray::fromStdString(qvox::recordForCounts(who, "English 10K", counts)) + "\r\n";
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"), results);
        // Rows of the second form: the test id after the empty rt_ms.
        const auto withId = [](QByteArray rows, const QByteArray& id) { return rows.replace(",\r\n", ",," + id + "\r\n"); };
        const auto rows = qvox::testing::itemLogRows;
        qvox::testing::writeFile(
            QStringLiteral("q_vox_items.csv"),
            "finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms,test_id\r\n" +
                withId(rows("2026-12-01T08:30:00Z", li.constData(), 17, b), "00000000000000b2") +  // out of order
                withId(rows("2026-12-01T08:30:00Z", wang.constData(), 17, a), "00000000000000a1") +
                withId(rows("2026-12-01T08:31:00Z", "Bo", 4, c), "00000000000000c3") +
                withId(rows("2026-12-01T08:31:00Z", "Bo", 4, a), "00000000000000c4"));
        MainWindow w;
        open(w);
        QCOMPARE(column(w, Column::Code), (QStringList{"17", "17", "4", "4"}));
        QCOMPARE(column(w, Column::Identity),
                 (QStringList{QString::fromUtf8(wang), QString::fromUtf8(li), "Bo", "Bo"}));
        QCOMPARE(column(w, Column::Attempt), (QStringList{"", "", "1 of 2", "2 of 2"}));
        QCOMPARE(w.exportCsv(QStringLiteral("class.csv"), false), QString());
        const QByteArray csv = qvox::testing::fileBytes("class.csv");
        QVERIFY(csv.contains("q_vox_dat.txt,1," + wang + ","));
        QVERIFY(csv.contains("q_vox_dat.txt,2," + li + ","));
    }

    // One taker's tests are one taker's in the window as on the command line:
    // names cased, spaced, or written in another script's capitals, typed
    // where the code page lacks them, or only in the line's bytes.
    void groupsRetakesAsTheCommandLineDoes() {
        WorkDir dir;
        const char* const names[] = {
            "\xC3\x89lodie",                                       // Élodie, the line holds it whole
            "Ana  Lima",
            "Nguy\xE1\xBB\x85n Th\xE1\xBB\x8B H\xC6\xB0\xC6\xA1ng",  // Nguyễn Thị Hương, typed
            "\xD0\x9E\xD0\xBB\xD1\x8C\xD0\xB3\xD0\xB0",              // Ольга
            "\xC3\x89LODIE",
            "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E",                  // 王小明
            "NGUY\xE1\xBB\x84N TH\xE1\xBB\x8A H\xC6\xAF\xC6\xA0NG",
            "\xE6\x9D\x8E\xE5\xB0\x8F\xE7\xBA\xA2",                  // 李小红: "???" as 王小明, another taker
            "\xD0\x9E\xD0\x9B\xD0\xAC\xD0\x93\xD0\x90",              // ОЛЬГА
            " ana lima",
            "\xC5\x9E\xC3\xBCkr\xC3\xBC \xC3\x87" "elik",             // Şükrü Çelik
            "\xC5\x9E\xC3\x9CKR\xC3\x9C \xC3\x87" "EL\xC4\xB0K",      // ŞÜKRÜ ÇELİK
        };
        QByteArray results, log = "finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms,test_id\r\n";
        int t = 0;
        for (const char* name : names) {
            const qvox::LevelCounts counts{0, 4 + t, 3 + t, 2 + t, 1 + t, t};
            results += QByteArray::fromStdString(
                           qvox::recordForCounts(qvox::codepage::fromUtf8(name), "English 10K", counts)) + "\r\n";
            // Élodie's first test and Ana's second only in the results file, as a log of an older copy lacks them.
            if (t == 0 || t == 9) {
                ++t;
                continue;
            }
            const QByteArray time = QStringLiteral("2026-12-01T08:%1:00Z").arg(t, 2, 10, QLatin1Char('0')).toLatin1();
            log += qvox::testing::itemLogRows(time.constData(), name, 17, counts)
                       .replace(",\r\n", ",," + QByteArray::number(0xa0 + t, 16).rightJustified(16, '0') + "\r\n");
            ++t;
        }
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"), results);
        qvox::testing::writeFile(QStringLiteral("q_vox_items.csv"), log);

        MainWindow w;
        open(w);
        QCOMPARE(column(w, Column::Attempt), (QStringList{"1 of 2", "1 of 2", "1 of 2", "1 of 2", "2 of 2", "", "2 of 2",
                                                          "", "2 of 2", "2 of 2", "1 of 2", "2 of 2"}));
        w.model().setAttemptFilter(ResultsModel::Attempts::First);
        const QStringList firstInWindow = column(w, Column::Line);
        QCOMPARE(firstInWindow, (QStringList{"1", "2", "3", "4", "6", "8", "11"}));

        const qvox::testing::ProgramRun csv = qvox::testing::runResults({"--csv", "--first-attempts", "q_vox_dat.txt"});
        QCOMPARE(csv.status, 0);
        QCOMPARE(QString::fromStdString(csv.err), QStringLiteral("retakes left out: 5\n"));
        QStringList firstOnCommandLine;
        const QList<QByteArray> rows = QByteArray::fromStdString(csv.out).split('\n');
        for (qsizetype r = 1; r < rows.size(); ++r)
            if (!rows[r].isEmpty()) firstOnCommandLine << QString::fromLatin1(rows[r].split(',').value(1));
        QCOMPARE(firstOnCommandLine, firstInWindow);
    }

    void showsDatesFormsAndRetakesAndCanLeaveOutTheFlagged() {
        WorkDir dir;
        writeAnaAndBen();
        MainWindow w;
        open(w);
        QCOMPARE(column(w, Column::Identity), (QStringList{"Ana", "Ben", "ana"}));
        QCOMPARE(column(w, Column::Finished), (QStringList{"2026-12-01T08:30:00Z", "", "2026-12-08T08:31:00Z"}));
        QCOMPARE(column(w, Column::Code), (QStringList{"17", "", "4"}));
        QCOMPARE(column(w, Column::Attempt), (QStringList{"1 of 2", "", "2 of 2"}));
        QVERIFY(!w.classTable()->view()->isColumnHidden(static_cast<int>(Column::Attempt)));

        w.model().setAttemptFilter(ResultsModel::Attempts::First);
        QCOMPARE(column(w, Column::Line), (QStringList{"1", "2"}));
        w.model().setAttemptFilter(ResultsModel::Attempts::Latest);
        QCOMPARE(column(w, Column::Line), (QStringList{"2", "3"}));
        w.model().setAttemptFilter(ResultsModel::Attempts::All);
        w.model().setIdentityFilter(QStringLiteral(" ana"));
        QCOMPARE(column(w, Column::Line), (QStringList{"1", "3"}));

        // The CSV keeps the identity as stored and carries the test's columns.
        QCOMPARE(w.exportCsv(QStringLiteral("class.csv"), false), QString());
        const QByteArray csv = qvox::testing::fileBytes("class.csv");
        QVERIFY(csv.contains("q_vox_dat.txt,1, Ana,"));
        QVERIFY(csv.contains(",2026-12-01T08:30:00Z,17,"));

        QCOMPARE(w.stats().records(), std::size_t{3});
        w.setLeaveOutFlagged(true);
        QCOMPARE(w.stats().records(), std::size_t{2});
        QCOMPARE(w.stats().leftOut(), (std::vector<std::size_t>{1}));
        QCOMPARE(w.stats().summary().distribution(qvox::results::Score::Raw).max().value(), 2550.0);
    }

    // The retakes switch picks the takers of every figure: the Class view's
    // statistics (which the class report prints too), and the Items view
    // with its reliability. Ana's tests: raw 1500 then 2550 (" Ana", then
    // "ana "); Ben's 5000 is his only one. The pseudo-word w6 Ana answered yes the
    // first time and no the second.
    void theRetakesSwitchPicksTheTakersOfEveryFigure() {
        WorkDir dir;
        const qvox::LevelCounts first = writeAnaAndBen();
        MainWindow w;
        open(w);
        const auto pseudoWord = [&w]() {
            QTableWidget* items = w.itemsPage()->itemsTable();
            for (int r = 0; r < items->rowCount(); ++r)
                if (items->item(r, 0)->text() == QStringLiteral("w6"))
                    return items->item(r, 2)->text() + QStringLiteral(" answered, ") + items->item(r, 3)->text() +
                           QStringLiteral(" yes");
            return QString();
        };
        const auto raw = [&w](auto statistic) {
            return statistic(w.stats().summary().distribution(qvox::results::Score::Raw)).value_or(-1.0);
        };
        const auto max = [](const qvox::results::Distribution& d) { return d.max(); };
        const auto min = [](const qvox::results::Distribution& d) { return d.min(); };
        QCOMPARE(w.stats().records(), std::size_t{3});
        QCOMPARE(pseudoWord(), QStringLiteral("2 answered, 1 yes"));

        w.model().setAttemptFilter(ResultsModel::Attempts::First);
        QCOMPARE(w.stats().records(), std::size_t{2});
        QCOMPARE(w.stats().filteredOut(), std::size_t{1});
        QCOMPARE(raw(min), 1500.0);
        QCOMPARE(raw(max), 5000.0);
        QCOMPARE(pseudoWord(), QStringLiteral("1 answered, 1 yes"));
        QVERIFY2(w.findChild<QLabel*>(QStringLiteral("itemLogSource"))->text().contains(QStringLiteral("1 retakes left out")),
                 qPrintable(w.findChild<QLabel*>(QStringLiteral("itemLogSource"))->text()));

        w.model().setAttemptFilter(ResultsModel::Attempts::Latest);
        QCOMPARE(w.stats().records(), std::size_t{2});
        QCOMPARE(raw(min), 2550.0);
        QCOMPARE(pseudoWord(), QStringLiteral("1 answered, 0 yes"));

        // A retake appended while the latest attempts show replaces Ben's 5000 with 1500.
        QFile file(QStringLiteral("q_vox_dat.txt"));
        QVERIFY(file.open(QIODevice::Append));
        file.write(QByteArray::fromStdString(qvox::recordForCounts("Ben", "English 10K", first)) + "\r\n");
        file.close();
        QSignalSpy appended(&w, &MainWindow::recordsAppended);
        QVERIFY(appended.wait(10000));
        QCOMPARE(w.stats().records(), std::size_t{2});
        QCOMPARE(raw(max), 2550.0);
        QCOMPARE(raw(min), 1500.0);

        w.model().setAttemptFilter(ResultsModel::Attempts::All);
        QCOMPARE(w.stats().records(), std::size_t{4});
        QCOMPARE(pseudoWord(), QStringLiteral("2 answered, 1 yes"));
    }

    // The class report has a page of the reliability of its scores when an
    // item log lies beside the file: the figures --reliability gives for
    // it, and with flagged takers left out, those of --reliability
    // --leave-out-flagged.
    void theClassReportPrintsTheReliabilityOfItsScores() {
        WorkDir dir;
        QByteArray results, log = qvox::testing::kItemLogHeader;
        for (int t = 0; t < 14; ++t) {
            // Abler takers say yes to more real words; every fourth to many pseudo-words too.
            const qvox::LevelCounts counts{t % 4 == 0 ? 6 + t / 2 : t / 3, 4 + t, 3 + t, 2 + t, 1 + t, t};
            const std::string who = "T" + std::to_string(t);
            results += QByteArray::fromStdString(qvox::recordForCounts(who, "English 10K", counts)) + "\r\n";
            const QByteArray time = QStringLiteral("2026-12-01T08:%1:00Z").arg(t, 2, 10, QLatin1Char('0')).toLatin1();
            log += qvox::testing::itemLogRows(time.constData(), who.c_str(), 17, counts);
        }
        qvox::testing::writeFile(QStringLiteral("q_vox_dat.txt"), results);
        const auto pages = [](MainWindow& w) {
            if (!w.classReportPdf(QStringLiteral("class.pdf")).isEmpty()) return -1;
            return pdfPages(qvox::testing::fileBytes("class.pdf"));
        };
        {
            MainWindow w;
            open(w);
            QCOMPARE(pages(w), 3);  // summary, takers, glossary: no item log
        }
        qvox::testing::writeFile(QStringLiteral("q_vox_items.csv"), log);
        MainWindow w;
        open(w);
        QCOMPARE(pages(w), 4);
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (pdftotext.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed: the page's text is not read");
        for (const bool leaveOut : {false, true}) {
            w.setLeaveOutFlagged(leaveOut);
            QCOMPARE(pages(w), 4);
            QProcess text;
            text.start(pdftotext, {QStringLiteral("-layout"), QStringLiteral("class.pdf"), QStringLiteral("-")});
            QVERIFY(text.waitForFinished(30000));
            const QString page = QString::fromUtf8(text.readAllStandardOutput());
            QVERIFY2(page.contains(QStringLiteral("Reliability of the reported scores")), qPrintable(page));
            std::vector<std::string> args{"--reliability", "q_vox_items.csv"};
            if (leaveOut) args.insert(args.begin() + 1, "--leave-out-flagged");
            const qvox::testing::ProgramRun table = qvox::testing::runResults(args);
            QCOMPARE(table.status, 0);
            // code,word_list,statistic,score,position,word,level,n,value: the row of h's estimate.
            const QString csv = QString::fromStdString(table.out);
            const QRegularExpression row(QStringLiteral("\n17,English 10K,spearman_brown,h,,,,(\\d+),(\\S+)\r"));
            const QRegularExpressionMatch m = row.match(csv);
            QVERIFY2(m.hasMatch(), qPrintable(csv));
            const QString shown = QString::number(m.captured(2).toDouble(), 'f', 2);
            const QRegularExpression line(QStringLiteral("17\\s+English 10K\\s+%1\\s+%2\\s").arg(m.captured(1), shown));
            QVERIFY2(line.match(page).hasMatch(), qPrintable(QStringLiteral("n %1, h %2 in\n%3").arg(m.captured(1), shown, page)));
        }
    }
};

QTEST_MAIN(WorkbenchTest)
#include "workbench_test.moc"
