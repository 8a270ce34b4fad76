// The profile tab: the chosen takers' yes rates by band against the class,
// and for one taker the scores in words beneath.
#pragma once

#include <QWidget>
#include <vector>

class QLabel;

namespace qvox::charts {
class ChartView;
}

namespace qvox::workbench {

class ClassStats;
class RecordStore;

class ProfilePage : public QWidget {
public:
    explicit ProfilePage(QWidget* parent = nullptr);
    void show(const RecordStore& store, const ClassStats& stats, const std::vector<std::size_t>& records);
    charts::ChartView* chart() const noexcept { return chart_; }

private:
    charts::ChartView* chart_;
    QLabel* scores_;
};

// One taker's scores as one line of text: raw, adjusted, h, f, cfg, I_SDT, flags.
QString scoresLine(const RecordStore& store, std::size_t record);

}  // namespace qvox::workbench
