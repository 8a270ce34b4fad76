// The class table's model: one row per record of a RecordStore, sorted and
// filtered through a permutation of record indices rather than a proxy
// model, which would cost a million-row index map and a slow sort. Records
// that arrive while the file is open go straight to their sorted place, so
// the view keeps its sort and its selection.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <array>
#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "reports/score_texts.h"
#include "results/huge_pages.h"
#include "results/record_store.h"
#include "workbench/sort_order.h"

namespace qvox::workbench {

// The names files go by in the Class column and the title: each one's folder
// and name; where two would read the same, more of their folders until they
// differ (or the whole path).
QStringList classNames(const std::vector<std::string>& files);

class ResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kRecordRole = Qt::UserRole;  // the record's index in the store
    static constexpr int kSortValueRole = Qt::UserRole + 1;

    explicit ResultsModel(QObject* parent = nullptr);
    ~ResultsModel() override;

    // A store of at least this many records is sorted on a worker thread:
    // meanwhile the table shows the order it had and stays usable, and
    // sortFinished() tells when the new order is shown.
    void setBackgroundSortFrom(std::size_t records) { backgroundSortFrom_ = records; }
    // True while a sort runs on the worker thread.
    bool sorting() const noexcept { return job_ != nullptr; }

    // Takes the records of freshly read files, replacing what was shown.
    void resetRecords(RecordStore&& store);
    // Adds records that were appended to an open file.
    void appendRecords(RecordStore&& more);
    // Every record taken so far, shown or waiting for a sort to end: the
    // index the next appended record will have.
    std::size_t recordsTaken() const noexcept { return store_.size() + pendingAppends_.size(); }
    // The finish time and form of a record's test, found after the record
    // (its item-log rows came later); its row shows them.
    void setTest(std::size_t record, std::int64_t finished, std::int32_t code);

    const RecordStore& store() const noexcept { return store_; }
    std::size_t recordAt(int row) const { return order_[static_cast<std::size_t>(row)]; }
    // The row that shows a record now, or -1 when the filter hides it.
    int rowOf(std::size_t record) const;
    // The visible records, in the order shown.
    const RecordOrder& visibleRecords() const noexcept { return order_; }

    // Which attempts of a name show: every one, each name's first, or its latest.
    enum class Attempts { All, First, Latest };
    void setAttemptFilter(Attempts attempts);
    Attempts attemptFilter() const noexcept { return attempts_; }
    // The record's attempt of its trimmed, case-folded name in its file (1, 2,
    // ...), and how many attempts that name has.
    int attempt(std::size_t record) const { return attempt_[record]; }
    int attempts(std::size_t record) const { return groupSize_[group_[record]]; }
    bool hasRetakes() const noexcept { return hasRetakes_; }
    bool hasTests() const noexcept { return hasTests_; }  // some record was matched to its item log
    // The name a file goes by in the Class column and the title: its folder
    // and name, or as few more folders as it takes to tell the files apart.
    QString className(std::size_t file) const { return classNames_.value(static_cast<qsizetype>(file)); }

    void setIdentityFilter(const QString& text);
    QString identityFilter() const { return filter_; }
    int sortColumn() const noexcept { return sortColumn_; }
    Qt::SortOrder sortOrder() const noexcept { return sortOrder_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void recordsAppended(int count);
    void sortFinished();

private:
    bool less(std::size_t a, std::size_t b) const;  // by the sort column, then by index
    double numericKey(std::size_t record) const;
    std::optional<double> scoreValue(std::size_t record, results::Score score) const;
    bool passesFilter(std::size_t record) const;
    bool passesFilter(std::size_t record, const std::string& filter) const;
    void rebuildSorted();
    // The worker's side of a sort, and the window's when it is done.
    struct SortJob;
    struct SortResult;
    void startSortJob(int column, Qt::SortOrder order);
    void stopSortJob();
    void finishSortJob(const SortJob* job, const std::shared_ptr<SortResult>& result);
    void showSorted(int column, Qt::SortOrder order, RecordOrder&& sorted, RecordOrder* visible);
    std::shared_ptr<const RecordOrder> cachedOrder(int column, Qt::SortOrder order) const;
    void keepOrder(int column, Qt::SortOrder order, std::shared_ptr<const RecordOrder> records);
    void refilter();
    QVariant display(std::size_t record, Column column) const;

    void countAttempts(std::size_t from);
    std::string_view shownIdentity(std::size_t record) const;

    RecordStore store_;
    std::vector<std::uint16_t> attempt_;
    std::vector<std::uint32_t> group_;
    std::vector<std::uint16_t> groupSize_;
    std::map<std::string, std::uint32_t, std::less<>> groups_;
    Attempts attempts_ = Attempts::All;
    bool hasRetakes_ = false;
    bool hasTests_ = false;
    QStringList classNames_;
    RecordOrder sorted_;   // every record, in the sort order
    RecordOrder order_;    // the visible ones, in the sort order
    int sortColumn_ = -1;  // -1: the files' own order
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QString filter_;
    std::string filterBytes_;  // lower-cased Windows-1252
    std::string orderFilter_;  // the filter order_ was made with
    CaseFolding lower_{};

    std::size_t backgroundSortFrom_ = 200'000;
    std::unique_ptr<SortJob> job_;
    // Records appended to the open file while a sort job reads the store,
    // and tests found for records meanwhile.
    RecordStore pendingAppends_;
    struct PendingTest {
        std::size_t record;
        std::int64_t finished;
        std::int32_t code;
    };
    std::vector<PendingTest> pendingTests_;
    // The last few orders computed for this store, so that going back to a
    // column is immediate.
    struct CachedOrder {
        int column;
        Qt::SortOrder order;
        std::shared_ptr<const RecordOrder> records;  // shared with a worker that copies it
    };
    std::vector<CachedOrder> cache_;
};

}  // namespace qvox::workbench
