// The class table's model: one row per record of a RecordStore, sorted and
// filtered through a permutation of record indices rather than a proxy
// model, which would cost a million-row index map and a slow sort. Records
// that arrive while the file is open go straight to their sorted place, so
// the view keeps its sort and its selection.
#pragma once

#include <QAbstractTableModel>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "reports/score_texts.h"
#include "results/huge_pages.h"
#include "results/record_store.h"

namespace qvox::workbench {

// Record indices in the order shown.
using RecordOrder = HugeVector<std::uint32_t>;

class ResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kRecordRole = Qt::UserRole;  // the record's index in the store
    static constexpr int kSortValueRole = Qt::UserRole + 1;

    explicit ResultsModel(QObject* parent = nullptr);

    // Takes the records of freshly read files, replacing what was shown.
    void resetRecords(RecordStore&& store);
    // Adds records that were appended to an open file.
    void appendRecords(RecordStore&& more);

    const RecordStore& store() const noexcept { return store_; }
    std::size_t recordAt(int row) const { return order_[static_cast<std::size_t>(row)]; }
    // The row that shows a record now, or -1 when the filter hides it.
    int rowOf(std::size_t record) const;
    // The visible records, in the order shown.
    const RecordOrder& visibleRecords() const noexcept { return order_; }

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

private:
    bool less(std::size_t a, std::size_t b) const;  // by the sort column, then by index
    double numericKey(std::size_t record) const;
    std::optional<double> scoreValue(std::size_t record, results::Score score) const;
    bool passesFilter(std::size_t record) const;
    void rebuildSorted();
    void refilter();
    QVariant display(std::size_t record, Column column) const;

    RecordStore store_;
    RecordOrder sorted_;   // every record, in the sort order
    RecordOrder order_;    // the visible ones, in the sort order
    int sortColumn_ = -1;  // -1: the files' own order
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QString filter_;
    std::string filterBytes_;  // lower-cased Windows-1252
    std::array<unsigned char, 256> lower_{};
};

}  // namespace qvox::workbench
