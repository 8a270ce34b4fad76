// The items view, from an item log: every item's yes rate and response
// time, the pseudo-words that drew the most false alarms, each band's mean
// response time, and the KR-20 of every form taken by more than one taker.
// With several classes open, a chooser shows the item log of each.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "results/attempts.h"

class QComboBox;
class QLabel;
class QTableWidget;

namespace qvox::workbench {

class ChartView;

class ItemsPage : public QWidget {
public:
    explicit ItemsPage(QWidget* parent = nullptr);

    // Reads the log and shows it. Returns an empty string, or the reason.
    QString open(const QString& path);
    bool hasLog() const noexcept { return !path_.isEmpty(); }
    // Leaves flagged takers out of every figure, and shows the log again.
    void setLeaveOutFlagged(bool leaveOut);
    // Counts every test, each name's first or its latest (the table's
    // retakes switch), and shows the log again.
    void setAttempts(results::Attempts attempts);
    const QString& path() const noexcept { return path_; }

    // The item logs of the open classes, each named by its class; choosing
    // one calls `chosen` with its path. One or none hides the chooser.
    void setLogs(const QStringList& classNames, const QStringList& paths);
    void onLogChosen(std::function<void(const QString& path)> chosen) { chosen_ = std::move(chosen); }
    QComboBox* logChooser() const noexcept { return chooser_; }

    QTableWidget* itemsTable() const noexcept { return items_; }
    QTableWidget* formsTable() const noexcept { return forms_; }

private:
    QString path_;
    bool leaveOutFlagged_ = false;
    results::Attempts attempts_ = results::Attempts::All;
    QLabel* source_;
    QComboBox* chooser_ = nullptr;
    QWidget* chooserRow_;
    std::function<void(const QString&)> chosen_;
    QTableWidget* items_;
    QTableWidget* forms_;
    ChartView* pseudo_;
    ChartView* times_;
};

}  // namespace qvox::workbench
