/*
 * Builds the results window: a shared ResultsModel, tabs for the class table, profile, class and
 * items pages, a problems dock, and a status bar with a progress bar. openFiles() removes repeated
 * paths, stops the live followers and starts the background loader; loadFinished() installs the
 * new store, hands the loaded feeds to tests_ and then to open_, and picks the item logs. Live
 * appends come back through takeAppended(). Class figures are cached in stats_ and byClass_;
 * statsValid_ marks them stale whenever the flagged switch or the retakes switch turns, and
 * stats() counts them again when next asked. The report and export methods choose their records
 * from the selection or the visible rows.
 */
#include "workbench/main_window.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "workbench/class_page.h"
#include "database/connection.h"
#include "workbench/class_table.h"
#include "workbench/csv_export.h"
#include "workbench/items_page.h"
#include "workbench/live_tests.h"
#include "workbench/open_files.h"
#include "workbench/problems_pane.h"
#include "workbench/profile_page.h"
#include "reports/class_report.h"
#include "reports/taker_report.h"
#include "workbench/results_model.h"

namespace qvox::workbench {

namespace {

// A read that takes longer than this shows a progress bar.
constexpr qint64 kQuietLoadMs = 250;

}  // namespace

// Every widget and timer is parented to the window, so Qt deletes them with it.
MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      model_(new ResultsModel(this)),
      table_(new ClassTable(*model_, this)),
      problems_(new ProblemsPane(this)),
      profile_(new ProfilePage(this)),
      classPage_(new ClassPage(this)),
      items_(new ItemsPage(this)),
      tabs_(new QTabWidget(this)),
      progress_(new QProgressBar(this)),
      status_(new QLabel(this)),
      progressTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("workbench"));
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->addTab(table_, tr("Class &table"));
    tabs_->addTab(profile_, tr("&Profile"));
    tabs_->addTab(classPage_, tr("&Class"));
    tabs_->addTab(items_, tr("&Items"));
    setCentralWidget(tabs_);
    addDockWidget(Qt::BottomDockWidgetArea, problems_);

    status_->setObjectName(QStringLiteral("status"));
    progress_->setObjectName(QStringLiteral("loadProgress"));
    // The bar counts in thousandths of the bytes to read, set by showProgress().
    progress_->setRange(0, 1000);
    progress_->setMaximumWidth(260);
    progress_->setToolTip(tr("Reading the results file"));
    progress_->hide();
    statusBar()->addWidget(status_, 1);
    statusBar()->addPermanentWidget(progress_);
    progressTimer_->setInterval(100);
    connect(progressTimer_, &QTimer::timeout, this, &MainWindow::showProgress);

    OpenFiles::Callbacks live;
    live.appended = [this](results::RecordStore&& records, std::vector<FileProblem>&& problems) {
        takeAppended(std::move(records), std::move(problems));
    };
    // A truncated or replaced results file is handled by reading every open path again from the
    // start.
    live.reloadNeeded = [this] {
        status_->setText(tr("A file was truncated or replaced: reading it again"));
        openFiles(paths_);
    };
    live.gone = [this](const QString& path) {
        status_->setText(tr("%1 is no longer there; the records read stay on show").arg(path));
    };
    open_ = new OpenFiles(std::move(live), this);
    LiveTests::Callbacks logs;
    // A record's finish time, form code and name arrive when its item rows do, and go straight
    // into the model.
    logs.found = [this](std::size_t record, std::int64_t finished, std::int32_t code, const std::string& name) {
        model_->setTest(record, finished, code, name);
    };
    logs.reloadNeeded = [this] {
        status_->setText(tr("An item log was truncated or replaced: reading the files again"));
        openFiles(paths_);
    };
    tests_ = new LiveTests(std::move(logs), this);

    connect(&loader_, &FileLoader::finished, this, &MainWindow::loadFinished);
    // Records appended during a sort on the worker join the store when it ends.
    connect(model_, &ResultsModel::sortFinished, this, &MainWindow::refreshPages);
    connect(table_, &ClassTable::selectionChanged, this, &MainWindow::refreshPages);
    connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::refreshPages);
    classPage_->onChoiceChanged([this] { refreshPages(); });
    items_->onLogChosen([this](const QString& log) { openItemLog(log); });
    // The retakes switch of the table picks the takers of every figure.
    connect(model_, &ResultsModel::attemptFilterChanged, this, [this] {
        // The loader's figures counted every attempt, so any change here makes them stale.
        statsValid_ = false;
        items_->setAttempts(model_->attemptFilter());
        refreshPages();
    });
    createActions();

    QSettings settings;
    if (!restoreGeometry(settings.value(QStringLiteral("window/geometry")).toByteArray())) {
        const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                              : QRect(0, 0, 1280, 800);
        // Fallback size: on the 1280x800 default, the width is min(1200, 1216) = 1200 and the
        // height min(780, 720) = 720.
        resize(std::min(1200, screen.width() * 19 / 20), std::min(780, screen.height() * 9 / 10));
    }
    if (!restoreState(settings.value(QStringLiteral("window/state")).toByteArray()))
        resizeDocks({problems_}, {110}, Qt::Vertical);
    // A size remembered on a larger screen, or at another scale factor, must
    // not push the window past this one's edges.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        // frame is the size of the window's decorations, taken off the room so that the outer
        // frame fits.
        const QSize frame = frameGeometry().size() - geometry().size();
        const QSize most = room.size() - frame;
        if (width() > most.width() || height() > most.height()) resize(size().boundedTo(most));
        // A window that still reaches past the screen is moved to the available area's top-left
        // corner.
        if (!room.contains(frameGeometry())) move(room.topLeft());
    }
    updateTitle();
}

MainWindow::~MainWindow() {
    // Stops any read still running before the members it reports to are destroyed.
    loader_.cancel();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QSettings settings;
    // Geometry and dock state are saved here and read back in the constructor.
    settings.setValue(QStringLiteral("window/geometry"), saveGeometry());
    settings.setValue(QStringLiteral("window/state"), saveState());
    loader_.cancel();
    QMainWindow::closeEvent(event);
}

namespace {

// A file by its name; a database by its URL, never with its password.
QString shownName(const QString& path) {
    // A database URL is shown only in its redacted form; a file by its name alone.
    const std::string text = path.toStdString();
    if (database::isDatabaseUrl(text)) return QString::fromStdString(database::redactedUrl(text));
    return QFileInfo(path).fileName();
}

}  // namespace

// An empty list changes nothing. Example: [a, a link to a, b] reads [a, b], keeps the first-named
// path, and notes the link on stderr and in the status text after the read.
void MainWindow::openFiles(const QStringList& named) {
    if (named.isEmpty()) return;
    // A file named twice (by another path, through a link) would show every
    // taker twice: it is read once.
    QStringList paths, repeated;
    for (const QString& path : named) {
        const auto earlier = std::find_if(paths.begin(), paths.end(), [&](const QString& p) { return sameFile(p, path); });
        if (earlier == paths.end()) paths << path;
        else repeated << tr("%1 is the same file as %2, read once").arg(path, *earlier);
    }
    for (const QString& note : repeated) std::fprintf(stderr, "q_vox_results: %s\n", qPrintable(note));
    // The followers of the files read before are stopped before paths_ changes, so none of their
    // appends lands in the new read.
    open_->clear();
    tests_->clear();
    paths_ = paths;
    if (!database::isDatabaseUrl(paths.front().toStdString())) rememberFolder(paths.front());
    updateTitle();
    openNote_ = repeated.join(QStringLiteral("; "));
    status_->setText(tr("Reading %1 …").arg(shownName(paths.front())));
    // The start time serves both the quiet delay in showProgress() and the duration shown by
    // loadFinished().
    loadStartedMs_ = QDateTime::currentMSecsSinceEpoch();
    progress_->setValue(0);
    progressTimer_->start();
    loader_.start(paths, leaveOutFlagged_);
}

// Example: 300 of 1200 bytes done gives 250 on the bar; total is at least 1, so an empty read
// never divides by zero, and reads shorter than kQuietLoadMs never show the bar.
void MainWindow::showProgress() {
    if (!loader_.busy()) return;
    if (QDateTime::currentMSecsSinceEpoch() - loadStartedMs_ < kQuietLoadMs) return;
    const qint64 total = std::max<qint64>(1, loader_.bytesTotal());
    progress_->setValue(static_cast<int>(1000 * loader_.bytesDone() / total));
    progress_->show();
}

void MainWindow::loadFinished(const std::shared_ptr<LoadResult>& result) {
    progressTimer_->stop();
    progress_->hide();
    // Keep the sort and the filter; a fresh read may bring another order of records.
    model_->resetRecords(std::move(result->store), std::move(result->table));
    problems_->model().reset(std::move(result->problems));
    // The loader counted the class statistics; a switch turned meanwhile has them counted again.
    statsValid_ = result->statsLeaveOutFlagged == leaveOutFlagged_ && model_->attemptFilter() == ResultsModel::Attempts::All;
    if (statsValid_) {
        stats_ = std::move(result->stats);
        byClass_ = std::move(result->byClass);
    }
    // tests_ must adopt first: it moves the item-log matchers out of the feeds before open_ takes
    // the feeds themselves.
    tests_->adopt(result->feeds);
    open_->adopt(std::move(result->feeds));
    const qint64 ms = QDateTime::currentMSecsSinceEpoch() - loadStartedMs_;
    QString done = tr("%1 records read in %2 s").arg(model_->store().size()).arg(ms / 1000.0, 0, 'f', 2);
    if (!openNote_.isEmpty()) done += QStringLiteral(" (%1)").arg(openNote_);
    status_->setText(done);
    if (!result->errors.isEmpty())
        showError(tr("Some files could not be read"), result->errors.join(QLatin1Char('\n')));
    // The item log the test writes beside each results file; the first
    // class's is shown, the others are a choice away.
    QStringList logs, logClasses;
    const std::vector<std::string>& files = model_->store().files();
    // Each results file's folder gives one item log path; database URLs are skipped, and a log
    // shared by two files in one folder is listed once, under the first file's class.
    for (std::size_t f = 0; f < files.size(); ++f) {
        if (database::isDatabaseUrl(files[f])) continue;
        const QString log = QDir::cleanPath(
            QFileInfo(QString::fromStdString(files[f])).dir().filePath(QStringLiteral("q_vox_items.csv")));
        if (!QFileInfo::exists(log) || logs.contains(log)) continue;
        logs << log;
        logClasses << model_->className(f);
    }
    items_->setLogs(logClasses, logs);
    // An item log already open stays open across reloads; only a page with none opens the first.
    if (!items_->hasLog() && !logs.isEmpty()) openItemLog(logs.front());
    refreshPages();
    emit loaded();
}

void MainWindow::openItemLog(const QString& path) {
    const QString error = items_->open(path);
    if (!error.isEmpty()) showError(tr("The item log could not be read"), QStringLiteral("%1: %2").arg(path, error));
}

void MainWindow::takeAppended(results::RecordStore&& records, std::vector<FileProblem>&& problems) {
    const auto added = static_cast<int>(records.size());
    // Their tests, where the item log has their rows already; the others
    // get theirs when the rows come.
    const std::size_t first = model_->recordsTaken();
    for (const results::LiveTestMatch::Match& m : tests_->addRecords(records, first))
        records.setTest(m.record - first, m.finished, m.code, m.name);
    model_->appendRecords(std::move(records));
    problems_->model().append(problems);
    // A later attempt makes the one before no longer a name's latest: those
    // figures are counted again when next asked for.
    if (model_->attemptFilter() == ResultsModel::Attempts::Latest) statsValid_ = false;
    // With every attempt counted, the figures grow by the new records alone, starting at the first
    // one not seen yet.
    if (statsValid_) stats_.addAll(model_->store(), stats_.seen());
    // The %2 argument is filled first and %1 is kept as a placeholder, so the time fills it in
    // both texts.
    if (added > 0)
        status_->setText(
            (added == 1 ? tr("1 new record at %1") : tr("%2 new records at %1").arg(QStringLiteral("%1")).arg(added))
                .arg(QTime::currentTime().toString()));
    refreshPages();
    emit recordsAppended(added);
}

// A recount sets the record filter, clearing and refilling stats_ from the whole store; an empty
// filter when every attempt counts means no record is left out. Otherwise it only catches up on
// records appended since.
const results::ClassStats& MainWindow::stats() {
    if (!statsValid_) {
        std::function<bool(std::size_t)> shown;
        if (model_->attemptFilter() != ResultsModel::Attempts::All)
            shown = [model = model_](std::size_t record) { return model->attemptShown(record); };
        const auto attempts = model_->attemptFilter();
        stats_.setRecordFilter(shown, attempts);
        stats_.clear();
        stats_.setLeaveOutFlagged(leaveOutFlagged_);
        stats_.addAll(model_->store());
        // Each class's figures are counted when asked for: one file needs none.
        byClass_.clear();
        byClass_.setLeaveOutFlagged(leaveOutFlagged_);
        byClass_.setRecordFilter(shown, attempts);
        statsValid_ = true;
    } else if (stats_.seen() < model_->store().size()) {
        stats_.addAll(model_->store(), stats_.seen());
    }
    return stats_;
}

std::vector<reports::ClassPart> MainWindow::classes() {
    // Called for its effect: a stale cache resets byClass_ with the current switches before the
    // per-class figures are caught up.
    stats();
    std::vector<reports::ClassPart> parts;
    const std::size_t files = model_->store().files().size();
    // A single file has no per-class parts; callers then use the whole store's figures.
    if (files < 2) return parts;
    byClass_.catchUp(model_->store());
    // The bound on byClass_.classes() keeps of(f) within the classes byClass_ holds.
    for (std::size_t f = 0; f < files && f < byClass_.classes(); ++f)
        parts.push_back({model_->className(f), f, &byClass_.of(f)});
    return parts;
}

void MainWindow::setLeaveOutFlagged(bool leaveOut) {
    // An unchanged switch leaves the cached figures as they are.
    if (leaveOut == leaveOutFlagged_) return;
    leaveOutFlagged_ = leaveOut;
    statsValid_ = false;
    items_->setLeaveOutFlagged(leaveOut);
    refreshPages();
}

void MainWindow::refreshPages() {
    // Only the page on show is drawn; the others catch up when chosen.
    QWidget* page = tabs_->currentWidget();
    if (page == profile_) {
        std::vector<std::size_t> chosen = table_->selectedRecords();
        const std::vector<reports::ClassPart> parts = classes();
        // Two or more files show the taker against each class's figures; one file uses the whole
        // store's.
        if (parts.empty()) profile_->show(model_->store(), stats(), chosen);
        else profile_->show(model_->store(), parts, chosen);
    } else if (page == classPage_) {
        classPage_->show(stats(), classes());
    }
}

void MainWindow::updateTitle() {
    std::vector<std::string> files;
    for (const QString& p : paths_) files.push_back(p.toStdString());
    const QStringList names = classNames(files);
    setWindowTitle(names.isEmpty() ? tr("Q_Vox results")
                                   : tr("%1 – Q_Vox results").arg(names.join(QStringLiteral(", "))));
    // Only a file gets a window file path; a database URL gets none.
    if (!paths_.isEmpty() && !database::isDatabaseUrl(paths_.front().toStdString())) setWindowFilePath(paths_.front());
    if (paths_.isEmpty()) status_->setText(tr("No file open"));
}

void MainWindow::showError(const QString& what, const QString& reason) {
    QMessageBox box(QMessageBox::Warning, windowTitle(), what, QMessageBox::Ok, this);
    box.setInformativeText(reason);
    box.exec();
}

QString MainWindow::lastFolder() const {
    // Reports and exports belong with the class they come from.
    if (!paths_.isEmpty()) return QFileInfo(paths_.front()).absolutePath();
    // Without an open file, the folder remembered by rememberFolder() is used, or the working
    // folder if none was.
    return QSettings().value(QStringLiteral("lastFolder"), QDir::currentPath()).toString();
}

void MainWindow::rememberFolder(const QString& file) {
    QSettings().setValue(QStringLiteral("lastFolder"), QFileInfo(file).absolutePath());
}

// The selection is reported if there is one; otherwise every visible row of the table.
std::vector<std::size_t> MainWindow::reportRecords() const {
    std::vector<std::size_t> records = table_->selectedRecords();
    if (records.empty())
        for (const std::uint32_t r : model_->visibleRecords()) records.push_back(r);
    return records;
}

reports::PagedDocument MainWindow::takerDocument() {
    const std::vector<reports::ClassPart> parts = classes();
    if (!parts.empty()) return reports::takerReports(model_->store(), parts, reportRecords());
    return reports::takerReports(model_->store(), stats(), reportRecords());
}

reports::PagedDocument MainWindow::classDocument() {
    const std::vector<reports::ClassPart> parts = classes();
    if (!parts.empty()) return reports::classReports(model_->store(), parts, model_->visibleRecords());
    return reports::classReport(model_->store(), stats(), model_->visibleRecords());
}

QString MainWindow::exportCsv(const QString& path, bool selectionOnly) {
    std::vector<std::size_t> records;
    if (selectionOnly) records = table_->selectedRecords();
    else
        for (const std::uint32_t r : model_->visibleRecords()) records.push_back(r);
    // The records are the selection only, or every visible row; the open paths go along to
    // writeCsvFile.
    return writeCsvFile(path, csvText(model_->store(), records), openPaths());
}

QStringList MainWindow::openPaths() const {
    // The results paths, plus the item log when one is open.
    QStringList open = paths_;
    if (items_->hasLog()) open << items_->path();
    return open;
}

QString MainWindow::takerReportsPdf(const QString& path) {
    // An empty record set is refused before any other check.
    if (reportRecords().empty()) return tr("There is no record to report on.");
    // A non-empty answer from openAsResults is returned in place of writing the PDF.
    if (QString refused = openAsResults(path, openPaths()); !refused.isEmpty()) return refused;
    return reports::writePdf(path, takerDocument());
}

QString MainWindow::classReportPdf(const QString& path) {
    if (QString refused = openAsResults(path, openPaths()); !refused.isEmpty()) return refused;
    return reports::writePdf(path, classDocument());
}

}  // namespace qvox::workbench
