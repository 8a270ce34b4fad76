// The window's menus and the file dialogs behind them.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QDockWidget>
#include <QFileDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>

#include "engine/version.h"
#include "reports/score_texts.h"
#include "results/score_glossary.h"
#include "workbench/class_table.h"
#include "workbench/items_page.h"
#include "workbench/main_window.h"
#include "workbench/open_files.h"
#include "workbench/paper_form_dialog.h"
#include "workbench/print_document.h"
#include "workbench/score_form_dialog.h"
#include "workbench/problems_pane.h"
#include "workbench/results_model.h"

namespace qvox::workbench {

namespace {

// Adds an action to the menu with its shortcut and uses one tip as both tooltip and status-bar
// tip, so hovering over a menu entry shows the tip in the status bar. The action is returned so
// the caller can connect it or set more on it, such as a name or a check state.
QAction* menuAction(QMenu* menu, const QString& text, const QKeySequence& keys, const QString& tip) {
    QAction* a = menu->addAction(text);
    a->setShortcut(keys);
    a->setToolTip(tip);
    a->setStatusTip(tip);
    return a;
}

}  // namespace

// Builds the File, Reports, View and Help menus. The slots captured here run only when triggered,
// but problems_->toggleViewAction() is called right away, so the problems pane must exist before
// this runs.
void MainWindow::createActions() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    connect(menuAction(file, tr("&Open results…"), QKeySequence::Open, tr("Open one or more results files")),
            &QAction::triggered, this, &MainWindow::openDialog);
    connect(
        menuAction(file, tr("Open item &log…"), QKeySequence(tr("Ctrl+L")), tr("Open an item log for the items view")),
        &QAction::triggered, this, &MainWindow::openItemLogDialog);
    // Passes the current paths_ back to openFiles, so the same files are read again from their
    // start, as when they were first opened.
    connect(menuAction(file, tr("&Read again"), QKeySequence::Refresh, tr("Read the open files again from the start")),
            &QAction::triggered, this, [this] { openFiles(paths_); });
    file->addSeparator();
    // Both export entries share exportDialog; the flag alone decides whether the whole table or
    // only the selection is written.
    connect(menuAction(file, tr("&Export table as CSV…"), QKeySequence(tr("Ctrl+E")),
                       tr("Save the rows shown as CSV, in the columns of q_vox_results --csv")),
            &QAction::triggered, this, [this] { exportDialog(false); });
    connect(menuAction(file, tr("Export &selection as CSV…"), QKeySequence(tr("Ctrl+Shift+E")),
                       tr("Save the selected rows as CSV")),
            &QAction::triggered, this, [this] { exportDialog(true); });
    file->addSeparator();
    connect(menuAction(file, tr("&Quit"), QKeySequence::Quit, tr("Close the window")), &QAction::triggered, this,
            &QWidget::close);

    QMenu* reports = menuBar()->addMenu(tr("&Reports"));
    // The four report entries cover the four cases of reportDialog(classReport, toPrinter): taker
    // PDF (false, false), taker print (false, true), class PDF (true, false) and class print
    // (true, true).
    connect(menuAction(reports, tr("&Taker reports as PDF…"), QKeySequence(tr("Ctrl+Shift+T")),
                       tr("One page per selected taker (or per row shown): profile, scores, flags")),
            &QAction::triggered, this, [this] { reportDialog(false, false); });
    connect(menuAction(reports, tr("&Print taker reports…"), QKeySequence(tr("Ctrl+T")),
                       tr("Print one page per selected taker (or per row shown)")),
            &QAction::triggered, this, [this] { reportDialog(false, true); });
    connect(menuAction(reports, tr("&Class report as PDF…"), QKeySequence(tr("Ctrl+Shift+P")),
                       tr("The class at a glance, and the takers shown in the table")),
            &QAction::triggered, this, [this] { reportDialog(true, false); });
    connect(menuAction(reports, tr("P&rint class report…"), QKeySequence::Print, tr("Print the class report")),
            &QAction::triggered, this, [this] { reportDialog(true, true); });
    reports->addSeparator();
    connect(menuAction(reports, tr("Paper &form…"), QKeySequence(tr("Ctrl+Shift+F")),
                       tr("The test form of a code as a printable PDF, with its scoring key if wanted")),
            &QAction::triggered, this, &MainWindow::paperFormDialog);
    connect(menuAction(reports, tr("&Score a paper form…"), QKeySequence(tr("Ctrl+Shift+S")),
                       tr("Type in the answers of a paper form and append its result line")),
            &QAction::triggered, this, &MainWindow::scorePaperFormDialog);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    // The order here must match the tab order of tabs_. Entry i calls setCurrentIndex(i) and gets
    // shortcut Ctrl+(i+1), so Class table is Ctrl+1 and Items is Ctrl+4. The tip removes the
    // mnemonic and lowercases the name: "Class &table" becomes "Show the class table view".
    const QStringList pages{tr("Class &table"), tr("&Profile"), tr("&Class"), tr("&Items")};
    for (int i = 0; i < static_cast<int>(pages.size()); ++i)
        connect(menuAction(view, pages[i], QKeySequence(tr("Ctrl+%1").arg(i + 1)),
                           tr("Show the %1 view").arg(QString(pages[i]).remove(QLatin1Char('&')).toLower())),
                &QAction::triggered, this, [this, i] { tabs_->setCurrentIndex(i); });
    view->addSeparator();
    // Switches to the table tab before focusing the filter field, because that field sits on the
    // table page. Selecting its text means the next keystrokes replace the old filter instead of
    // adding to it.
    connect(menuAction(view, tr("&Filter by identity"), QKeySequence::Find,
                       tr("Type part of a name to show only those takers")),
            &QAction::triggered, this, [this] {
                tabs_->setCurrentWidget(table_);
                table_->filter()->setFocus();
                table_->filter()->selectAll();
            });
    // The entry is checkable and connected through toggled, so setLeaveOutFlagged receives the new
    // check state. Because toggled also fires when the check state is set from code, the menu and
    // the window's setting stay in step. The object name lets code find the action by name.
    QAction* leaveOut = menuAction(view, tr("&Leave out flagged takers"), QKeySequence(tr("Ctrl+Shift+L")),
                                   tr("Leave takers with a flag out of every statistic, chart, KR-20 and item "
                                      "figure; the table still shows them"));
    leaveOut->setObjectName(QStringLiteral("leaveOutFlagged"));
    leaveOut->setCheckable(true);
    connect(leaveOut, &QAction::toggled, this, &MainWindow::setLeaveOutFlagged);
    view->addSeparator();
    // Reuses the dock widget's own toggle action, so its check mark follows whether the pane is
    // shown or hidden. Only its text and shortcut are replaced.
    QAction* toggle = problems_->toggleViewAction();
    toggle->setText(tr("P&roblems pane"));
    toggle->setShortcut(QKeySequence(tr("Ctrl+B")));
    view->addAction(toggle);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    QAction* scores = menuAction(help, tr("&Scores"), QKeySequence::HelpContents,
                                 tr("What each score means, its formula, when it is undefined, and its source"));
    scores->setObjectName(QStringLiteral("helpScores"));
    // Builds one HTML block per glossary entry: the name as a heading, then its meaning, its
    // formula and its source. The "Undefined" paragraph is added only when the entry has that
    // text. Every glossary text is escaped after typesetting, so characters such as < in a formula
    // show literally instead of being read as markup.
    connect(scores, &QAction::triggered, this, [this] {
        QDialog dialog(this);
        dialog.setObjectName(QStringLiteral("scoresHelp"));
        dialog.setWindowTitle(tr("Scores – Q_Vox results"));
        auto* text = new QTextBrowser(&dialog);
        QString html;
        for (const results::ScoreExplanation& e : results::scoreGlossary()) {
            html += QStringLiteral("<h3>%1</h3><p>%2</p><p><b>%3</b> %4</p>")
                        .arg(reports::typeset(e.name).toHtmlEscaped(), QString::fromStdString(e.meaning).toHtmlEscaped(),
                             tr("Formula:"), reports::typeset(e.formula).toHtmlEscaped());
            if (!e.undefined.empty())
                html += QStringLiteral("<p><b>%1</b> %2</p>").arg(tr("Undefined"), reports::typeset(e.undefined).toHtmlEscaped());
            html += QStringLiteral("<p><i>%1</i> %2</p>")
                        .arg(tr("Source:"), QString::fromStdString(e.source).toHtmlEscaped());
        }
        text->setHtml(html);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(text);
        layout->addWidget(buttons);
        // The size is capped at 640×720 but keeps a 40-pixel margin in width and an 80-pixel
        // margin in height on the available screen area. A window without a screen falls back to
        // 1024×768. With that fallback the dialog is min(640, 984) = 640 wide and min(720, 688) =
        // 688 high.
        const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
        dialog.resize(std::min(640, screen.width() - 40), std::min(720, screen.height() - 80));
        // The dialog is modal and lives on the stack. The browser, buttons and layout are its
        // children, so they are freed when the lambda returns.
        dialog.exec();
    });
    connect(help->addAction(tr("&About")), &QAction::triggered, this, [this] {
        QMessageBox::about(this, tr("About q_vox_results"),
                           tr("q_vox_results %1\nThe results of the Q_Vox vocabulary test: the class table, "
                              "profiles, item statistics, reports and paper forms.")
                               .arg(QString::fromLatin1(qvox::kVersion)));
    });
}

// A cancelled dialog returns an empty list, and then nothing is opened.
void MainWindow::openDialog() {
    const QStringList files = QFileDialog::getOpenFileNames(this, tr("Open results files"), lastFolder(),
                                                            tr("Results files (*.txt);;All files (*)"));
    if (!files.isEmpty()) openFiles(files);
}

// Remembers the folder for the next dialog, reads the log, then brings the items tab forward so
// the result is visible.
void MainWindow::openItemLogDialog() {
    const QString file = QFileDialog::getOpenFileName(this, tr("Open an item log"), lastFolder(),
                                                      tr("Item logs (*.csv);;All files (*)"));
    if (file.isEmpty()) return;
    rememberFolder(file);
    openItemLog(file);
    tabs_->setCurrentWidget(items_);
}

// The empty-selection check comes before the file dialog, so the user is not asked for a path that
// would get no rows. The suggested name is results.csv in the last folder used. An empty path
// means the user cancelled. Success is shown in the status bar for 5 seconds.
void MainWindow::exportDialog(bool selectionOnly) {
    if (selectionOnly && table_->selectedRecords().empty()) {
        showError(tr("Nothing is selected"), tr("Select rows in the class table first."));
        return;
    }
    const QString path =
        QFileDialog::getSaveFileName(this, selectionOnly ? tr("Export the selection") : tr("Export the table"),
                                     lastFolder() + QStringLiteral("/results.csv"), tr("CSV files (*.csv)"));
    if (path.isEmpty()) return;
    rememberFolder(path);
    const QString error = exportCsv(path, selectionOnly);
    if (!error.isEmpty()) showError(tr("The CSV file was not written"), error);
    else statusBar()->showMessage(tr("Saved %1").arg(path), 5000);
}

// With no records in the store, no report is attempted. Printing skips the file dialog: the chosen
// document is built first and handed to printDocument, together with openPaths(), the files the
// window reads.
void MainWindow::reportDialog(bool classReport, bool toPrinter) {
    if (model_->store().size() == 0) {
        showError(tr("There is nothing to report"), tr("Open a results file with records first."));
        return;
    }
    if (toPrinter) {
        const QString error = printDocument(this, classReport ? classDocument() : takerDocument(), openPaths());
        if (!error.isEmpty()) showError(tr("The report was not printed"), error);
        return;
    }
    // The suggested file name depends on the report kind; the folder is the last one used.
    const QString name = classReport ? QStringLiteral("/class_report.pdf") : QStringLiteral("/taker_reports.pdf");
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Save the report"), lastFolder() + name, tr("PDF files (*.pdf)"));
    if (path.isEmpty()) return;
    rememberFolder(path);
    const QString error = classReport ? classReportPdf(path) : takerReportsPdf(path);
    if (!error.isEmpty()) showError(tr("The report was not written"), error);
    else statusBar()->showMessage(tr("Saved %1").arg(path), 5000);
}

// Gets openPaths() too: the files the window reads, which, by the header, none of the window's
// output may go to.
void MainWindow::paperFormDialog() {
    PaperFormPdfDialog dialog(lastFolder(), this, openPaths());
    dialog.exec();
}

// Gets the first open results path, or an empty string when none is open, since QStringList::value
// returns a default when the index is out of range.
void MainWindow::scorePaperFormDialog() {
    ScorePaperFormDialog dialog(paths_.value(0), this);
    dialog.exec();
    // The append shows up through the live file like any other new record.
    open_->checkNow();
}

}  // namespace qvox::workbench
