// The lines of the open files that are not records, with their line numbers
// and reasons, in a pane beside the table: a teacher sees at once that a
// line was damaged and where to look.
#pragma once

#include <QAbstractTableModel>
#include <QDockWidget>
#include <vector>

#include "workbench/file_feed.h"

class QTableView;

namespace qvox::workbench {

class ProblemsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void reset(std::vector<FileProblem> problems);
    void append(const std::vector<FileProblem>& more);
    const std::vector<FileProblem>& problems() const noexcept { return problems_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<FileProblem> problems_;
};

class ProblemsPane : public QDockWidget {
public:
    explicit ProblemsPane(QWidget* parent = nullptr);
    ProblemsModel& model() noexcept { return model_; }
    QTableView* view() const noexcept { return view_; }
    // The title says how many lines there are.
    void updateTitle();

private:
    ProblemsModel model_;
    QTableView* view_;
};

}  // namespace qvox::workbench
