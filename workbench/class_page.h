// The class tab: the histogram of the adjusted score, every score's mean and
// spread, and how many records carry each flag.
#pragma once

#include <QWidget>

class QTableWidget;

namespace qvox::charts {
class ChartView;
}  // namespace qvox::charts

namespace qvox::workbench {

class ClassStats;

class ClassPage : public QWidget {
public:
    explicit ClassPage(QWidget* parent = nullptr);
    void show(const ClassStats& stats);

    QTableWidget* scoresTable() const noexcept { return scores_; }
    QTableWidget* flagsTable() const noexcept { return flags_; }

private:
    charts::ChartView* histogram_;
    QTableWidget* scores_;
    QTableWidget* flags_;
};

}  // namespace qvox::workbench
