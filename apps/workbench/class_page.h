// The class tab: the histogram of the adjusted score, every score's mean and
// spread, and how many records carry each flag. With several files open each
// class has its own panel beside the others, on the same scales; a chooser
// shows them together instead, or one of them alone.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "reports/charts/histogram.h"
#include "reports/class_part.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QTableWidget;

namespace qvox::workbench {

class ChartView;


// One class's figures: beside (wide: histogram left, tables right) or in a
// column (for panels side by side).
class ClassPanel : public QWidget {
public:
    ClassPanel(bool column, QWidget* parent = nullptr);
    void show(const QString& title, const results::ClassStats& stats, const reports::charts::HistogramData& histogram);
    QTableWidget* scoresTable() const noexcept { return scores_; }
    QTableWidget* flagsTable() const noexcept { return flags_; }
    QLabel* title() const noexcept { return title_; }

private:
    QLabel* title_;
    ChartView* histogram_;
    QTableWidget* scores_;
    QTableWidget* flags_;
    bool column_;
};

class ClassPage : public QWidget {
public:
    explicit ClassPage(QWidget* parent = nullptr);
    // all: every record open; classes: one part per file (several only when
    // several files are open).
    void show(const results::ClassStats& all, const std::vector<reports::ClassPart>& classes);

    // What the chooser offers when several classes are open.
    enum Choice { SideBySide = 0, Together = 1, FirstClass = 2 };
    QComboBox* chooser() const noexcept { return chooser_; }
    int panels() const noexcept { return static_cast<int>(panels_.size()); }
    ClassPanel* panel(int k) const { return panels_.at(static_cast<std::size_t>(k)); }
    // The first panel's tables: the whole class when one is open.
    QTableWidget* scoresTable() const { return panel(0)->scoresTable(); }
    QTableWidget* flagsTable() const { return panel(0)->flagsTable(); }

    // Called when the user picks another choice: the owner shows the page again.
    void onChoiceChanged(std::function<void()> changed) { changed_ = std::move(changed); }

private:
    void setPanels(int count, bool columns);

    QComboBox* chooser_ = nullptr;
    QWidget* chooserRow_;
    QScrollArea* scroll_ = nullptr;
    QWidget* row_ = nullptr;
    std::vector<ClassPanel*> panels_;
    bool columns_ = false;
    std::function<void()> changed_;
};

}  // namespace qvox::workbench
