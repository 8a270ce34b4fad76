// The class table's model: one row per record of a results::RecordStore, sorted and
// filtered through a permutation of record indices rather than a proxy
// model, which would cost a million-row index map and a slow sort. Records
// that arrive while the file is open go straight to their sorted place, so
// the view keeps its sort and its selection.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "workbench/columns.h"
#include "results/attempts.h"
#include "results/huge_pages.h"
#include "results/record_store.h"
#include "workbench/attempt_index.h"
#include "workbench/sort_order.h"

namespace qvox::workbench {

// The names files go by in the Class column and the title: each one's folder
// and name; where two would read the same, more of their folders until they
// differ (or the whole path).
QStringList classNames(const std::vector<std::string>& files);

// What the table needs of freshly read records beyond the records, made
// where they are read (on the file loader's worker), so that taking ten
// million records costs the window's thread nothing in proportion.
struct PreparedTable {
    AttemptIndex attempts;
    bool hasTests = false;    // some record was matched to its item log
    RecordOrder everyRecord;  // 0, 1, .. n - 1: the files' own order
    RecordOrder rowsShown;    // the same again, for the rows on show
};
PreparedTable prepareTable(const results::RecordStore& store);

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
    // After a reset the view is told of at most this many rows, and of as
    // many more at each turn of the event loop.
    void setRowsShownAtOnce(std::size_t rows) { rowsAtOnce_ = std::max<std::size_t>(rows, 1); }
    // True while a sort runs on the worker thread.
    bool sorting() const noexcept { return job_ != nullptr; }

    // Takes the records of freshly read files, replacing what was shown:
    // with their table prepared (prepareTable), or preparing it here.
    void resetRecords(results::RecordStore&& store);
    void resetRecords(results::RecordStore&& store, PreparedTable&& table);
    // Adds records that were appended to an open file.
    void appendRecords(results::RecordStore&& more);
    // Every record taken so far, shown or waiting for a sort to end: the
    // index the next appended record will have.
    std::size_t recordsTaken() const noexcept { return store_.size() + pendingAppends_.size(); }
    // The finish time and form of a record's test, found after the record
    // (its item-log rows came later); its row shows them.
    void setTest(std::size_t record, std::int64_t finished, std::int32_t code, const std::string& name = {});

    const results::RecordStore& store() const noexcept { return store_; }
    std::size_t recordAt(int row) const { return order_[static_cast<std::size_t>(row)]; }
    // The row that shows a record now, or -1 when the filter hides it.
    int rowOf(std::size_t record) const;
    // The visible records, in the order shown: all the filter lets through,
    // of which the view may not know the last yet (rowCount grows to them
    // within a few turns of the event loop after a reset).
    const RecordOrder& visibleRecords() const noexcept { return order_; }

    // Which attempts of a name show: every one, each name's first, or its latest.
    using Attempts = results::Attempts;
    void setAttemptFilter(Attempts attempts);
    Attempts attemptFilter() const noexcept { return attempts_; }
    // Whether the attempt filter lets the record through (the name filter aside).
    bool attemptShown(std::size_t record) const;
    // The record's attempt of its trimmed, case-folded name in its file (1, 2,
    // ...), and how many attempts that name has.
    int attempt(std::size_t record) const { return retakes_.attempt(record); }
    int attempts(std::size_t record) const { return retakes_.attempts(record); }
    bool hasRetakes() const noexcept { return retakes_.hasRetakes(); }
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
    // resetRecords took other records (a file opened or read again); a
    // filter or a sort only resets or changes the layout.
    void recordsReplaced();
    void recordsAppended(int count);
    // The attempts shown changed: the class statistics follow them.
    void attemptFilterChanged();
    void sortFinished();

private:
    bool less(std::size_t a, std::size_t b) const;  // by the sort column, then by index
    double numericKey(std::size_t record) const;
    std::optional<double> scoreValue(std::size_t record, results::Score score) const;
    bool passesFilter(std::size_t record, const std::string& filter, Attempts attempts) const;
    // The row of a record in order_ by the sort alone, or -1.
    int rowInOrder(std::size_t record) const;
    // Puts records (in the sort order) into order at their sorted places,
    // with one move of what follows them; returns each one's place there.
    std::vector<std::size_t> insertSorted(RecordOrder& order, const std::vector<std::uint32_t>& records) const;
    void insertRows(const std::vector<std::uint32_t>& records);
    void eraseRow(std::size_t row);
    void relayout(const std::function<void()>& change);
    void limitShownRows();
    void exposeMore();
    QModelIndex shownIndex(int row, int column) const;  // invalid where the view knows no such row
    // The worker's side of a sort, and the window's when it is done.
    struct SortJob;
    struct SortResult;
    void startSortJob(int column, Qt::SortOrder order);
    void stopSortJob();
    void finishSortJob(std::uint64_t job, const std::shared_ptr<SortResult>& result);
    void showSorted(int column, Qt::SortOrder order, RecordOrder&& sorted, RecordOrder* visible);
    std::shared_ptr<const RecordOrder> cachedOrder(int column, Qt::SortOrder order) const;
    void keepOrder(int column, Qt::SortOrder order, std::shared_ptr<const RecordOrder> records);
    void refilter();
    // A filter changed: the rows again, on the worker for a large class.
    void applyFilters();
    QVariant display(std::size_t record, Column column) const;

    std::string_view shownIdentity(std::size_t record) const;

    results::RecordStore store_;
    AttemptIndex retakes_;
    Attempts attempts_ = Attempts::All;
    bool hasTests_ = false;
    QStringList classNames_;
    RecordOrder sorted_;   // every record, in the sort order
    RecordOrder order_;    // the visible ones, in the sort order
    std::size_t exposed_ = 0;  // the rows of order_ the view knows of, from the first
    int sortColumn_ = -1;  // -1: the files' own order
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QString filter_;
    std::string filterBytes_;  // lower-cased Windows-1252
    std::string orderFilter_;  // the filters order_ was made with
    Attempts orderAttempts_ = Attempts::All;
    CaseFolding lower_{};

    std::size_t backgroundSortFrom_ = 200'000;
    // The view's row header spends a moment on every row it learns of: ten
    // million at once would stall the window for 100 ms and more, a million
    // some 25 ms.
    std::size_t rowsAtOnce_ = 500'000;
    std::unique_ptr<SortJob> job_;
    std::uint64_t sortJobs_ = 0;  // jobs started
    // Records appended to the open file while a sort job reads the store,
    // and tests found for records meanwhile.
    results::RecordStore pendingAppends_;
    struct PendingTest {
        std::size_t record;
        std::int64_t finished;
        std::int32_t code;
        std::string name;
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
