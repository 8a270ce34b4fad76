// The results workbench: the class table with its problems pane, the
// profile, the class view and the items view of the open results files,
// followed live while other copies of the test append to them.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <vector>

#include "results/class_stats.h"
#include "results/stats_by_class.h"
#include "reports/class_part.h"
#include "workbench/file_loader.h"
#include "reports/page_output.h"

class QLabel;
class QProgressBar;
class QTabWidget;
class QTimer;

namespace qvox::workbench {

class ClassPage;
class ClassTable;
class ItemsPage;
class LiveTests;
class OpenFiles;
class ProblemsPane;
class ProfilePage;
class ResultsModel;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Reads the files (in a worker thread) and shows their records; a file
    // named twice is read once.
    void openFiles(const QStringList& paths);
    // Reads an item log for the items view.
    void openItemLog(const QString& path);

    ResultsModel& model() const noexcept { return *model_; }
    ClassTable* classTable() const noexcept { return table_; }
    ProblemsPane* problemsPane() const noexcept { return problems_; }
    ProfilePage* profilePage() const noexcept { return profile_; }
    ClassPage* classPage() const noexcept { return classPage_; }
    ItemsPage* itemsPage() const noexcept { return items_; }
    QTabWidget* tabs() const noexcept { return tabs_; }
    OpenFiles& followed() const noexcept { return *open_; }
    LiveTests& followedTests() const noexcept { return *tests_; }
    const results::ClassStats& stats();
    // Each open file's statistics apart, named as the Class column names it;
    // empty while only one file is open.
    std::vector<reports::ClassPart> classes();
    bool loading() const { return loader_.busy(); }
    // Every file the window reads: the results files and the item log. No
    // output of the window may go to one of them.
    QStringList openPaths() const;
    // The switch of View › Leave out flagged takers: every statistic, chart and report figure.
    void setLeaveOutFlagged(bool leaveOut);
    bool leavesOutFlagged() const noexcept { return leaveOutFlagged_; }

    // The actions behind the menus, without their file dialogs. Each returns
    // an empty string, or the reason it failed.
    QString exportCsv(const QString& path, bool selectionOnly);
    QString takerReportsPdf(const QString& path);
    QString classReportPdf(const QString& path);
    // The records the taker reports are for: the selection, or every row shown.
    std::vector<std::size_t> reportRecords() const;

signals:
    void loaded();                    // a read finished and the table shows it
    void recordsAppended(int count);  // a followed file grew

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();  // main_window_menus.cpp
    void loadFinished(const std::shared_ptr<LoadResult>& result);
    void takeAppended(results::RecordStore&& records, std::vector<FileProblem>&& problems);
    void refreshPages();
    void updateTitle();
    void showProgress();
    void showError(const QString& what, const QString& reason);
    void openDialog();
    void openItemLogDialog();
    void exportDialog(bool selectionOnly);
    void reportDialog(bool classReport, bool toPrinter);
    void paperFormDialog();
    void scorePaperFormDialog();
    QString lastFolder() const;
    void rememberFolder(const QString& file);
    reports::PagedDocument takerDocument();
    reports::PagedDocument classDocument();

    ResultsModel* model_;
    ClassTable* table_;
    ProblemsPane* problems_;
    ProfilePage* profile_;
    ClassPage* classPage_;
    ItemsPage* items_;
    QTabWidget* tabs_;
    QProgressBar* progress_;
    QLabel* status_;
    QTimer* progressTimer_;
    FileLoader loader_;
    OpenFiles* open_;
    LiveTests* tests_;
    results::ClassStats stats_;
    results::StatsByClass byClass_;
    bool statsValid_ = false;
    bool leaveOutFlagged_ = false;
    QStringList paths_;
    qint64 loadStartedMs_ = 0;
    QString openNote_;  // files named more than once, for the status line
};

}  // namespace qvox::workbench
