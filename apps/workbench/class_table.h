// The class table: a filter by identity over the table of records, and a
// line that says how many are shown.
#pragma once

#include <QWidget>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;

namespace qvox::workbench {

class ResultsModel;

class ClassTable : public QWidget {
    Q_OBJECT
public:
    ClassTable(ResultsModel& model, QWidget* parent = nullptr);

    QTableView* view() const noexcept { return view_; }
    QLineEdit* filter() const noexcept { return filter_; }
    QComboBox* attemptFilter() const noexcept { return attempts_; }
    // The selected records (store indices), in the order shown.
    std::vector<std::size_t> selectedRecords() const;
    // Shows the File column only when records come from more than one file.
    void updateColumns();

signals:
    void selectionChanged();

private:
    void updateCount();

    ResultsModel& model_;
    QLineEdit* filter_;
    QComboBox* attempts_;
    QTableView* view_;
    QLabel* count_;
    QTimer* filterDelay_;
    bool columnsMeasured_ = false;  // with the rows of the records on show
};

}  // namespace qvox::workbench
