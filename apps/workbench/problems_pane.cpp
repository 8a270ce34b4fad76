/*
 * Holds a table model of the lines that could not be read, and the dock pane that shows them.
 * reset replaces the whole list and append adds rows at the end, each with the matching model
 * signals. The pane listens to both signals to keep the count in its title current. The columns
 * are file name, line and reason.
 */
#include "workbench/problems_pane.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>

namespace qvox::workbench {

void ProblemsModel::reset(std::vector<FileProblem> problems) {
    beginResetModel();
    problems_ = std::move(problems);
    endResetModel();
}

void ProblemsModel::append(const std::vector<FileProblem>& more) {
    // An empty batch returns before beginInsertRows, which would otherwise be given a last row
    // before its first.
    if (more.empty()) return;
    const int first = rowCount();
    // The new rows are announced as first to first+n-1: with 5 rows and 3 more, rows 5 to 7.
    beginInsertRows({}, first, first + static_cast<int>(more.size()) - 1);
    problems_.insert(problems_.end(), more.begin(), more.end());
    endInsertRows();
}

int ProblemsModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: only the invisible root has rows, so any valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(problems_.size());
}

int ProblemsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant ProblemsModel::data(const QModelIndex& index, int role) const {
    // The row check turns an out-of-range index into an empty variant.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const FileProblem& p = problems_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        // Column 0 shows only the file name; the tooltip below gives the full path.
        case 0: return QFileInfo(QString::fromStdString(p.file)).fileName();
        case 1: return QString::number(p.line);
        // The default branch serves column 2, the reason.
        default: return QString::fromStdString(p.reason);
        }
    }
    if (role == Qt::ToolTipRole && index.column() == 0) return QString::fromStdString(p.file);
    if (role == Qt::TextAlignmentRole && index.column() == 1)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ProblemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display text is given; the vertical header is hidden.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case 0: return tr("File");
    case 1: return tr("Line");
    default: return tr("Reason");
    }
}

// model_ is a member constructed with this pane as its parent.
ProblemsPane::ProblemsPane(QWidget* parent) : QDockWidget(parent), model_(this), view_(new QTableView(this)) {
    setObjectName(QStringLiteral("problemsPane"));
    view_->setObjectName(QStringLiteral("problemsView"));
    view_->setModel(&model_);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of the font's height plus 6 pixels.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->resizeSection(0, 200);
    view_->horizontalHeader()->resizeSection(1, 70);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setToolTip(tr("Lines of the open files that are not result records; they are left out of the table"));
    setWidget(view_);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    // rowsInserted follows append and modelReset follows reset, so every change of the count
    // renews the title.
    connect(&model_, &QAbstractItemModel::rowsInserted, this, &ProblemsPane::updateTitle);
    connect(&model_, &QAbstractItemModel::modelReset, this, &ProblemsPane::updateTitle);
    updateTitle();
}

void ProblemsPane::updateTitle() {
    const int n = model_.rowCount();
    // Exactly one line takes the singular wording; zero and more take their own texts.
    setWindowTitle(n == 0   ? tr("Problems: none")
                   : n == 1 ? tr("Problems: 1 line not read")
                            : tr("Problems: %1 lines not read").arg(n));
}

}  // namespace qvox::workbench
