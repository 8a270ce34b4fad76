// The profile tab: the chosen takers' yes rates by band against the class,
// and for one taker the scores in words beneath. With several files open
// each class has its own chart beside the others, on one scale: its chosen
// takers against its own mean.
#pragma once

#include <QWidget>
#include <vector>

#include "reports/class_part.h"

class QLabel;
class QScrollArea;

namespace qvox::workbench {

class ChartView;


class ProfilePage : public QWidget {
public:
    explicit ProfilePage(QWidget* parent = nullptr);
    void show(const results::RecordStore& store, const results::ClassStats& stats, const std::vector<std::size_t>& records);
    // classes: one part per file, when several are open.
    void show(const results::RecordStore& store, const std::vector<reports::ClassPart>& classes, const std::vector<std::size_t>& records);
    ChartView* chart() const noexcept { return charts_.front(); }
    int charts() const noexcept { return static_cast<int>(charts_.size()); }
    ChartView* chart(int k) const { return charts_.at(static_cast<std::size_t>(k)); }

private:
    void setCharts(std::size_t count);
    void showScores(const results::RecordStore& store, const std::vector<std::size_t>& records);

    QScrollArea* scroll_;
    QWidget* row_;
    std::vector<ChartView*> charts_;
    QLabel* scores_;
};

// One taker's scores as one line of text: raw, adjusted, h, f, cfg, I_SDT, flags.
QString scoresLine(const results::RecordStore& store, std::size_t record);

}  // namespace qvox::workbench
