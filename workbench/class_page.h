// The class tab: the histogram of the adjusted score, every score's mean and
// spread, and how many records carry each flag.
#pragma once

#include <QString>
#include <QWidget>
#include <cstddef>

class QTableWidget;

namespace qvox::charts {
class ChartView;
struct HistogramData;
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

// The readable name of a summary score, as the table's header has it.
QString scoreName(std::size_t summaryScore);

// The histogram of the stored adjusted scores, with the mean and one SD
// either side marked; reports draw the same.
charts::HistogramData adjustedHistogram(const ClassStats& stats);

}  // namespace qvox::workbench
