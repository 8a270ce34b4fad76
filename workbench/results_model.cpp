/*
 * A table model over a RecordStore that sorts and filters lists of record indices instead of
 * moving records. sorted_ holds every record index in the current sort order. order_ is the part
 * of sorted_ whose identity contains the filter text, and a row r shows record order_[r]. Both
 * lists break ties by record index, which makes less a strict total order that rowOf and
 * appendRecords can binary-search. Text sorting and the filter compare code-page bytes folded
 * through the lower_ table built in the constructor, so no record's text is converted to Unicode
 * for them.
 */
#include "workbench/results_model.h"

#include <QBrush>
#include <QColor>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "engine/codepage.h"
#include "results/number_text.h"
#include "results/record.h"

namespace qvox::workbench {

namespace {

// Undefined scores become negative infinity, so they sort below every defined value in ascending
// order.
constexpr double kUndefined = -std::numeric_limits<double>::infinity();

double orUndefined(const std::optional<double>& v) {
    return v ? *v : kUndefined;
}

// These three columns sort by folded bytes; every other column sorts by a number from numericKey.
bool isTextColumn(Column c) {
    return c == Column::File || c == Column::Identity || c == Column::WordList;
}

QString text1252(std::string_view bytes) {
    return QString::fromStdString(codepage::toUtf8(bytes));
}

}  // namespace

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent) {
    // Case folding of the code page's letters, for the filter and text sorts.
    for (int b = 0; b < 256; ++b) {
        const char32_t c = codepage::toUnicode(static_cast<unsigned char>(b));
        // Characters beyond 16 bits are left as they are.
        const char32_t lower = c <= 0xFFFF ? QChar(static_cast<char16_t>(c)).toLower().unicode() : c;
        const char back = codepage::toByte(lower);
        // Each byte goes to Unicode, is lowered, and goes back to a byte. If the lower case has no
        // byte, toByte gives '?', and the original byte is kept instead; a real '?' still maps to
        // itself.
        lower_[static_cast<std::size_t>(b)] =
            back == '?' && lower != U'?' ? static_cast<unsigned char>(b) : static_cast<unsigned char>(back);
    }
}

void ResultsModel::resetRecords(RecordStore&& store) {
    beginResetModel();
    store_ = std::move(store);
    sorted_.resize(store_.size());
    std::iota(sorted_.begin(), sorted_.end(), 0u);
    // Sorting must come before refilter, because order_ is copied out of sorted_.
    if (sortColumn_ >= 0) rebuildSorted();
    refilter();
    endResetModel();
}

void ResultsModel::appendRecords(RecordStore&& more) {
    const std::size_t first = store_.size();
    store_.append(std::move(more));
    const std::size_t added = store_.size() - first;
    if (sortColumn_ < 0) {
        // In file order the new records all go at the end: one insertion.
        std::vector<std::uint32_t> shown;
        for (std::size_t i = first; i < store_.size(); ++i) {
            sorted_.push_back(static_cast<std::uint32_t>(i));
            if (passesFilter(i)) shown.push_back(static_cast<std::uint32_t>(i));
        }
        if (!shown.empty()) {
            const int row = rowCount();
            beginInsertRows({}, row, row + static_cast<int>(shown.size()) - 1);
            order_.insert(order_.end(), shown.begin(), shown.end());
            endInsertRows();
        }
    } else {
        // Each new record goes after every equal key in both lists. This keeps both lists sorted,
        // because ties fall back to the index and a new index is larger than all earlier ones.
        // Each shown record is one single-row insertion.
        for (std::size_t i = first; i < store_.size(); ++i) {
            const auto record = static_cast<std::uint32_t>(i);
            auto cmp = [this](std::uint32_t a, std::uint32_t b) { return less(a, b); };
            sorted_.insert(std::upper_bound(sorted_.begin(), sorted_.end(), record, cmp), record);
            if (!passesFilter(i)) continue;
            const auto at = std::upper_bound(order_.begin(), order_.end(), record, cmp);
            const int row = static_cast<int>(at - order_.begin());
            beginInsertRows({}, row, row);
            order_.insert(at, record);
            endInsertRows();
        }
    }
    // The count covers every appended record, including those the filter hides.
    if (added > 0) emit recordsAppended(static_cast<int>(added));
}

int ResultsModel::rowOf(std::size_t record) const {
    // Records the filter hides give -1. Otherwise a binary search with less finds the exact row,
    // because the index tie-break leaves no two records equal.
    if (!passesFilter(record)) return -1;
    const auto r = static_cast<std::uint32_t>(record);
    const auto at = std::lower_bound(order_.begin(), order_.end(), r,
                                     [this](std::uint32_t a, std::uint32_t b) { return less(a, b); });
    return at != order_.end() && *at == r ? static_cast<int>(at - order_.begin()) : -1;
}

std::optional<double> ResultsModel::scoreValue(std::size_t i, results::Score score) const {
    const results::ScoreInfo& info = results::scoreInfo(score);
    const StoredRecord& r = store_[i];
    // A stored score needs no scoring of the counts: sorting a million rows by one stays quick.
    return info.value(info.stored ? Scores{} : store_.scores(i), r.raw, r.adjusted);
}

double ResultsModel::numericKey(std::size_t i) const {
    const StoredRecord& r = store_[i];
    const auto column = static_cast<Column>(sortColumn_);
    switch (column) {
    case Column::Line: return static_cast<double>(r.line);
    case Column::C1:
    case Column::C2:
    case Column::C3:
    case Column::C4:
    case Column::C5:
        // C1 to C5 read counts[1] to counts[5], and C0 reads counts[0]. Example: C3 gives C3 - C1
        // + 1 = 3.
        return r.counts[static_cast<std::size_t>(static_cast<int>(column) - static_cast<int>(Column::C1) + 1)];
    case Column::C0: return r.counts[0];
    case Column::Flags: return store_.flags(i);
    default: break;
    }
    const auto score = columnInfo(column).score;
    // A column with neither a case above nor a score sorts as 0, so its rows keep file order
    // through the index tie-break.
    return score ? orUndefined(scoreValue(i, *score)) : 0;
}

bool ResultsModel::less(std::size_t a, std::size_t b) const {
    if (sortColumn_ < 0) return a < b;
    const auto column = static_cast<Column>(sortColumn_);
    int c = 0;
    if (isTextColumn(column)) {
        const std::string_view x = column == Column::Identity   ? store_.identity(a)
                                   : column == Column::WordList ? store_.label(a)
                                                                : std::string_view(store_.file(a));
        const std::string_view y = column == Column::Identity   ? store_.identity(b)
                                   : column == Column::WordList ? store_.label(b)
                                                                : std::string_view(store_.file(b));
        // Compares folded bytes up to the first difference. A string that is a prefix of the other
        // sorts first. Example: "Ann" against "anna" is equal for three bytes, then x ends, so c
        // is -1.
        const auto m = std::mismatch(x.begin(), x.end(), y.begin(), y.end(), [this](char p, char q) {
            return lower_[static_cast<unsigned char>(p)] == lower_[static_cast<unsigned char>(q)];
        });
        if (m.first != x.end() && m.second != y.end())
            c = lower_[static_cast<unsigned char>(*m.first)] < lower_[static_cast<unsigned char>(*m.second)] ? -1 : 1;
        else if (m.first != x.end() || m.second != y.end()) c = m.first == x.end() ? -1 : 1;
    } else {
        const double x = numericKey(a), y = numericKey(b);
        c = x < y ? -1 : (y < x ? 1 : 0);
    }
    // Descending order flips only the key comparison. Equal keys stay in ascending record order
    // either way, as in rebuildSorted.
    if (c != 0) return sortOrder_ == Qt::AscendingOrder ? c < 0 : c > 0;
    return a < b;
}

void ResultsModel::rebuildSorted() {
    sorted_.resize(store_.size());
    std::iota(sorted_.begin(), sorted_.end(), 0u);
    if (sortColumn_ < 0) return;
    if (isTextColumn(static_cast<Column>(sortColumn_))) {
        // Text keys are views into the store and are compared in place, so no key array is built
        // for them.
        std::sort(sorted_.begin(), sorted_.end(), [this](std::uint32_t a, std::uint32_t b) { return less(a, b); });
        return;
    }
    // The key of every record once, not once per comparison.
    std::vector<double> keys(store_.size());
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = numericKey(i);
    const bool ascending = sortOrder_ == Qt::AscendingOrder;
    std::sort(sorted_.begin(), sorted_.end(), [&](std::uint32_t a, std::uint32_t b) {
        // Ties fall back to the index, so this order matches less exactly, which the binary
        // searches in appendRecords and rowOf rely on.
        if (keys[a] != keys[b]) return ascending ? keys[a] < keys[b] : keys[a] > keys[b];
        return a < b;
    });
}

bool ResultsModel::passesFilter(std::size_t i) const {
    // An empty filter passes every record.
    if (filterBytes_.empty()) return true;
    const std::string_view id = store_.identity(i);
    const auto hit = std::search(
        id.begin(), id.end(), filterBytes_.begin(), filterBytes_.end(),
        [this](char p, char q) { return lower_[static_cast<unsigned char>(p)] == static_cast<unsigned char>(q); });
    return hit != id.end();
}

void ResultsModel::refilter() {
    if (filterBytes_.empty()) {
        // With no filter every sorted record is shown; otherwise order_ keeps sorted_'s order
        // minus the hidden records.
        order_ = sorted_;
        return;
    }
    order_.clear();
    for (const std::uint32_t r : sorted_)
        if (passesFilter(r)) order_.push_back(r);
}

void ResultsModel::setIdentityFilter(const QString& text) {
    // Unchanged text returns before the model reset.
    if (text == filter_) return;
    beginResetModel();
    filter_ = text;
    const QByteArray utf8 = text.toUtf8();
    // The filter is converted to code-page bytes and folded once here, matching how identities are
    // stored and compared.
    filterBytes_ = codepage::fromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    for (char& c : filterBytes_) c = static_cast<char>(lower_[static_cast<unsigned char>(c)]);
    refilter();
    endResetModel();
}

void ResultsModel::sort(int column, Qt::SortOrder order) {
    // The same column and order need no work.
    if (column == sortColumn_ && order == sortOrder_) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::uint32_t> records;
    records.reserve(static_cast<std::size_t>(before.size()));
    // Each persistent index's record is noted before the reorder and found again after it, so
    // selections follow their records to their new rows.
    for (const QModelIndex& index : before) records.push_back(order_[static_cast<std::size_t>(index.row())]);
    sortColumn_ = column;
    sortOrder_ = order;
    rebuildSorted();
    refilter();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k)
        after << index(rowOf(records[static_cast<std::size_t>(k)]), before[k].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultsModel::display(std::size_t i, Column column) const {
    const StoredRecord& r = store_[i];
    switch (column) {
    case Column::File: return QFileInfo(QString::fromStdString(store_.file(i))).fileName();
    case Column::Line: return QString::number(r.line);
    case Column::Identity: return text1252(store_.identity(i));
    case Column::WordList: return text1252(store_.label(i));
    case Column::C0: return QString::number(r.counts[0]);
    case Column::Flags: return flagWords(store_.flags(i)).join(QStringLiteral(", "));
    default: break;
    }
    if (column >= Column::C1 && column <= Column::C5)
        return QString::number(
            r.counts[static_cast<std::size_t>(static_cast<int>(column) - static_cast<int>(Column::C1) + 1)]);
    const auto score = columnInfo(column).score;
    if (!score) return {};
    return numberText(scoreValue(i, *score), results::scoreInfo(*score).decimals);
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    // Rows past the end get an empty value rather than an out-of-range read.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount) return {};
    const std::size_t i = recordAt(index.row());
    const auto column = static_cast<Column>(index.column());
    switch (role) {
    case Qt::DisplayRole: return display(i, column);
    // Gives the store index behind a row, which does not depend on the current sort or filter.
    case kRecordRole: return QVariant::fromValue<qulonglong>(i);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columnInfo(column).numeric ? Qt::AlignRight | Qt::AlignVCenter
                                                              : Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole: {
        const unsigned flags = store_.flags(i);
        if (column == Column::Flags) return flags ? flagExplanations(flags).join(QLatin1Char('\n')) : QVariant();
        // A mismatch tooltip shows the value the counts give, beside the stored value in the cell.
        if (column == Column::Raw && (flags & results::kFlagRawMismatch))
            return tr("The counts give %1").arg(store_.scores(i).raw);
        if (column == Column::Adjusted && (flags & results::kFlagAdjustedMismatch))
            return tr("The counts give %1").arg(store_.scores(i).adjusted);
        if (column == Column::File) return QString::fromStdString(store_.file(i));
        if (column == Column::Identity) return display(i, column);
        return {};
    }
    case Qt::ForegroundRole: {
        const unsigned flags = store_.flags(i);
        const bool mismatch = (column == Column::Raw && (flags & results::kFlagRawMismatch)) ||
                              (column == Column::Adjusted && (flags & results::kFlagAdjustedMismatch));
        // Mismatched scores and a non-empty Flags cell share the same dark red text.
        if (mismatch || (column == Column::Flags && flags)) return QBrush(QColor(170, 40, 0));
        return {};
    }
    default: return {};
    }
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal headers have text, so rows show no numbers.
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    const ColumnInfo& info = columnInfo(static_cast<Column>(section));
    if (role == Qt::DisplayRole) return info.header;
    if (role == Qt::ToolTipRole) return info.tooltip;
    return {};
}

}  // namespace qvox::workbench
