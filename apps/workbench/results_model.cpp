#include "workbench/results_model.h"

#include <QBrush>
#include <QColor>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <thread>
#include <utility>

#include "database/connection.h"
#include "engine/codepage.h"
#include "reports/score_texts.h"
#include "results/number_text.h"
#include "results/record.h"
#include "results/test_match.h"

namespace qvox::workbench {

namespace {

constexpr double kUndefined = -std::numeric_limits<double>::infinity();


double orUndefined(const std::optional<double>& v) {
    return v ? *v : kUndefined;
}

bool isTextColumn(Column c) {
    return c == Column::File || c == Column::Identity || c == Column::WordList;
}

}  // namespace

QStringList classNames(const std::vector<std::string>& files) {
    QStringList names;
    std::vector<QStringList> parts;
    for (const std::string& f : files)
        parts.push_back(QFileInfo(QString::fromStdString(f)).absoluteFilePath().split(QLatin1Char('/'), Qt::SkipEmptyParts));
    std::vector<int> depth(files.size(), 2);
    auto tail = [&](std::size_t i) { return QStringList(parts[i].mid(std::max<qsizetype>(0, parts[i].size() - depth[i]))).join(QLatin1Char('/')); };
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < files.size(); ++i)
            for (std::size_t j = i + 1; j < files.size(); ++j)
                if (tail(i) == tail(j) && (depth[i] < parts[i].size() || depth[j] < parts[j].size())) {
                    ++depth[i];
                    ++depth[j];
                    changed = true;
                }
    }
    // A database goes by its whole URL, never with its password.
    for (std::size_t i = 0; i < files.size(); ++i)
        names << (database::isDatabaseUrl(files[i]) ? QString::fromStdString(database::redactedUrl(files[i])) : tail(i));
    return names;
}

namespace {

QString text1252(std::string_view bytes) {
    return QString::fromStdString(codepage::toUtf8(bytes));
}

}  // namespace

ResultsModel::ResultsModel(QObject* parent) : QAbstractTableModel(parent), lower_(caseFolding()) {}

struct ResultsModel::SortJob {
    int column;
    Qt::SortOrder order;
    std::uint64_t number = 0;  // never reused, unlike the job's address
    std::atomic<bool> cancel{false};
    std::thread thread;
};

struct ResultsModel::SortResult {
    int column;
    Qt::SortOrder order;
    RecordOrder sorted;
    std::string filter;  // the filters visible was made with
    Attempts attempts = Attempts::All;
    RecordOrder visible;
    std::shared_ptr<const RecordOrder> kept;  // a copy of sorted, to keep
};

ResultsModel::~ResultsModel() {
    stopSortJob();
}

PreparedTable prepareTable(const results::RecordStore& store) {
    PreparedTable table;
    table.attempts.add(store, 0);
    for (std::size_t i = 0; i < store.size() && !table.hasTests; ++i) table.hasTests = store[i].code >= 0;
    table.everyRecord.resize(store.size());
    std::iota(table.everyRecord.begin(), table.everyRecord.end(), 0u);
    table.rowsShown = table.everyRecord;
    return table;
}

void ResultsModel::resetRecords(results::RecordStore&& store) {
    PreparedTable table = prepareTable(store);
    resetRecords(std::move(store), std::move(table));
}

void ResultsModel::resetRecords(results::RecordStore&& store, PreparedTable&& table) {
    // The worker reads the store: it stops before the store changes.
    stopSortJob();
    pendingAppends_.clear();
    cache_.clear();
    const int column = sortColumn_;
    const bool large = store.size() >= backgroundSortFrom_;
    const bool filtered = !filterBytes_.empty() || attempts_ != Attempts::All;
    beginResetModel();
    store_ = std::move(store);
    retakes_ = std::move(table.attempts);
    hasTests_ = table.hasTests;
    classNames_ = classNames(store_.files());
    sorted_ = std::move(table.everyRecord);
    orderFilter_ = filterBytes_;
    orderAttempts_ = attempts_;
    if (large) {
        // A large store shows in file order first and takes its sort and
        // filter from the worker, as a click on a header would; filtered,
        // it shows no row until then rather than rows the filter hides.
        sortColumn_ = -1;
        if (filtered) order_.clear();
        else order_ = std::move(table.rowsShown);
    } else {
        if (sortColumn_ >= 0)
            sorted_ = sortedRecords(store_, static_cast<Column>(sortColumn_), sortOrder_ == Qt::AscendingOrder, lower_,
                                    nullptr, &retakes_.attemptNumbers());
        refilter();
    }
    limitShownRows();
    endResetModel();
    emit recordsReplaced();
    if (large && (column >= 0 || filtered)) startSortJob(column, sortOrder_);
}

std::vector<std::size_t> ResultsModel::insertSorted(RecordOrder& order, const std::vector<std::uint32_t>& records) const {
    auto cmp = [this](std::uint32_t a, std::uint32_t b) { return less(a, b); };
    std::vector<std::size_t> places(records.size());
    for (std::size_t k = 0; k < records.size(); ++k)
        places[k] = static_cast<std::size_t>(std::upper_bound(order.begin(), order.end(), records[k], cmp) - order.begin());
    // From the back: each stretch of the old order moves once, by the
    // number of records that go before its end.
    std::size_t stop = order.size();
    order.resize(order.size() + records.size());
    for (std::size_t k = records.size(); k-- > 0;) {
        const auto from = order.begin() + static_cast<std::ptrdiff_t>(places[k]);
        std::move_backward(from, order.begin() + static_cast<std::ptrdiff_t>(stop),
                           order.begin() + static_cast<std::ptrdiff_t>(stop + k + 1));
        order[places[k] + k] = records[k];
        stop = places[k];
        places[k] += k;
    }
    return places;
}

void ResultsModel::insertRows(const std::vector<std::uint32_t>& records) {
    if (records.empty()) return;
    // Where the new rows land in a few places (one record, a file order's
    // end), each place is an insertion the view follows row by row; spread
    // over many, one move of the whole order and a new layout.
    constexpr std::size_t kPlacesOneByOne = 16;
    auto cmp = [this](std::uint32_t a, std::uint32_t b) { return less(a, b); };
    std::vector<std::pair<std::size_t, std::size_t>> places;  // (place in the old order, records there)
    for (const std::uint32_t r : records) {
        const auto at = static_cast<std::size_t>(std::upper_bound(order_.begin(), order_.end(), r, cmp) - order_.begin());
        if (!places.empty() && places.back().first == at) ++places.back().second;
        else places.emplace_back(at, 1);
        if (places.size() > kPlacesOneByOne) break;
    }
    if (places.size() <= kPlacesOneByOne) {
        std::size_t done = 0;
        for (const auto& [at, count] : places) {
            const std::size_t row = at + done;
            const auto first = records.begin() + static_cast<std::ptrdiff_t>(done);
            const auto last = first + static_cast<std::ptrdiff_t>(count);
            done += count;
            // Past the rows the view knows of, they wait their turn to be shown.
            if (row > exposed_ || (row == exposed_ && exposed_ < order_.size())) {
                order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(row), first, last);
                continue;
            }
            beginInsertRows({}, static_cast<int>(row), static_cast<int>(row + count) - 1);
            order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(row), first, last);
            exposed_ += count;
            endInsertRows();
        }
        return;
    }
    // The view keeps its count of rows through the new layout, and learns
    // of the added ones at the end, as it learns of rows after a reset.
    relayout([&] { insertSorted(order_, records); });
    exposeMore();
}

// Rows moved, as many as before: the selection and every other held index
// go with their records. The hint names the other direction on purpose: told
// that rows are sorted, the view's row header looks at every row before and
// after (40 to 60 ms on ten million), though with rows of one height, none
// hidden, it has nothing to keep; told this, it leaves them alone, and the
// selection is kept cell by cell instead of row by row.
void ResultsModel::relayout(const std::function<void()>& change) {
    constexpr auto kHint = QAbstractItemModel::HorizontalSortHint;
    emit layoutAboutToBeChanged({}, kHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::uint32_t> held;
    held.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before) held.push_back(order_[static_cast<std::size_t>(index.row())]);
    change();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k)
        after << shownIndex(rowOf(held[static_cast<std::size_t>(k)]), before[k].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, kHint);
}

// Takes a row out of order_, telling the view where it knows the row.
void ResultsModel::eraseRow(std::size_t row) {
    const bool known = row < exposed_;
    if (known) beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(row));
    if (known) {
        --exposed_;
        endRemoveRows();
    }
}

QModelIndex ResultsModel::shownIndex(int row, int column) const {
    return row >= 0 && static_cast<std::size_t>(row) < exposed_ ? index(row, column) : QModelIndex();
}

// After a reset the view learns of half a million rows, and of as many more
// at each turn of the event loop, until it knows them all.
void ResultsModel::limitShownRows() {
    exposed_ = std::min(order_.size(), rowsAtOnce_);
    if (exposed_ < order_.size()) QTimer::singleShot(1, this, [this] { exposeMore(); });
}

void ResultsModel::exposeMore() {
    if (exposed_ >= order_.size()) return;
    const std::size_t known = exposed_;
    const std::size_t more = std::min(order_.size() - known, rowsAtOnce_);
    beginInsertRows({}, static_cast<int>(known), static_cast<int>(known + more) - 1);
    exposed_ += more;
    endInsertRows();
    // A millisecond's pause lets input and paints in between two steps.
    if (exposed_ < order_.size()) QTimer::singleShot(1, this, [this] { exposeMore(); });
}

void ResultsModel::appendRecords(results::RecordStore&& more) {
    if (job_) {
        // The worker reads the store: these wait for the sort to finish.
        pendingAppends_.append(std::move(more));
        return;
    }
    const std::size_t first = store_.size();
    store_.append(std::move(more));
    const std::size_t added = store_.size() - first;
    if (added == 0) return;
    cache_.clear();
    std::vector<std::uint32_t> superseded;
    retakes_.add(store_, first, &superseded);
    for (std::size_t i = first; i < store_.size() && !hasTests_; ++i) hasTests_ = store_[i].code >= 0;
    if (store_.files().size() != static_cast<std::size_t>(classNames_.size())) classNames_ = classNames(store_.files());
    // Latest only: an earlier attempt gives its row up to the retake.
    if (orderAttempts_ == Attempts::Latest)
        for (const std::uint32_t r : superseded)
            if (const int row = rowInOrder(r); row >= 0) eraseRow(static_cast<std::size_t>(row));
    // Each new record's place is found by a binary search, and the orders
    // move once: a burst of appends to ten million records costs no more
    // than one.
    std::vector<std::uint32_t> fresh(added);
    std::iota(fresh.begin(), fresh.end(), static_cast<std::uint32_t>(first));
    if (sortColumn_ >= 0)
        std::sort(fresh.begin(), fresh.end(), [this](std::uint32_t a, std::uint32_t b) { return less(a, b); });
    insertSorted(sorted_, fresh);
    std::vector<std::uint32_t> shown;
    for (const std::uint32_t r : fresh)
        if (passesFilter(r, orderFilter_, orderAttempts_)) shown.push_back(r);
    insertRows(shown);
    // "2 of 3": the earlier attempts of a retake's name read anew.
    if (!superseded.empty() && rowCount() > 0) {
        const int column = static_cast<int>(Column::Attempt);
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::DisplayRole});
    }
    emit recordsAppended(static_cast<int>(added));
}

std::string_view ResultsModel::shownIdentity(std::size_t record) const {
    return results::trimmedIdentity(store_.identity(record));
}

void ResultsModel::setAttemptFilter(Attempts attempts) {
    if (attempts == attempts_) return;
    attempts_ = attempts;
    applyFilters();
    emit attemptFilterChanged();
}

void ResultsModel::applyFilters() {
    if (store_.size() >= backgroundSortFrom_) {
        // The worker filters, in the order being made if a sort runs.
        if (job_) startSortJob(job_->column, job_->order);
        else startSortJob(sortColumn_, sortOrder_);
        return;
    }
    beginResetModel();
    refilter();
    limitShownRows();
    endResetModel();
}

int ResultsModel::rowInOrder(std::size_t record) const {
    const auto r = static_cast<std::uint32_t>(record);
    const auto at = std::lower_bound(order_.begin(), order_.end(), r,
                                     [this](std::uint32_t a, std::uint32_t b) { return less(a, b); });
    return at != order_.end() && *at == r ? static_cast<int>(at - order_.begin()) : -1;
}

int ResultsModel::rowOf(std::size_t record) const {
    if (!passesFilter(record, orderFilter_, orderAttempts_)) return -1;
    const int row = rowInOrder(record);
    return row >= 0 && static_cast<std::size_t>(row) < exposed_ ? row : -1;
}

std::optional<double> ResultsModel::scoreValue(std::size_t i, results::Score score) const {
    const results::ScoreInfo& info = results::scoreInfo(score);
    const results::StoredRecord& r = store_[i];
    // A stored score needs no scoring of the counts: sorting a million rows by one stays quick.
    return info.value(info.stored ? Scores{} : store_.scores(i), r.raw, r.adjusted);
}

double ResultsModel::numericKey(std::size_t i) const {
    const results::StoredRecord& r = store_[i];
    const auto column = static_cast<Column>(sortColumn_);
    switch (column) {
    case Column::Line: return static_cast<double>(r.line);
    case Column::C1:
    case Column::C2:
    case Column::C3:
    case Column::C4:
    case Column::C5:
        return r.counts[static_cast<std::size_t>(static_cast<int>(column) - static_cast<int>(Column::C1) + 1)];
    case Column::C0: return r.counts[0];
    case Column::Flags: return store_.flags(i);
    case Column::Finished: return static_cast<double>(r.finished);
    case Column::Code: return r.code;
    case Column::Attempt: return retakes_.attempt(i);
    default: break;
    }
    const auto score = columnInfo(column).score;
    return score ? orUndefined(scoreValue(i, *score)) : 0;
}

bool ResultsModel::less(std::size_t a, std::size_t b) const {
    if (sortColumn_ < 0) return a < b;
    const auto column = static_cast<Column>(sortColumn_);
    int c = 0;
    if (isTextColumn(column)) {
        const std::string_view x = column == Column::Identity   ? shownIdentity(a)
                                   : column == Column::WordList ? store_.label(a)
                                                                : std::string_view(store_.file(a));
        const std::string_view y = column == Column::Identity   ? shownIdentity(b)
                                   : column == Column::WordList ? store_.label(b)
                                                                : std::string_view(store_.file(b));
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
    if (c != 0) return sortOrder_ == Qt::AscendingOrder ? c < 0 : c > 0;
    return a < b;
}

namespace {

// Whether record i passes the name filter and the attempts shown; a free
// function, so that a sort's worker reads only what it is given.
bool recordPasses(const results::RecordStore& store, const AttemptIndex& retakes, const CaseFolding& lower, std::size_t i,
                  const std::string& filter, ResultsModel::Attempts attempts) {
    using Attempts = ResultsModel::Attempts;
    if (attempts == Attempts::First && retakes.attempt(i) != 1) return false;
    if (attempts == Attempts::Latest && retakes.latest(i) != i) return false;
    if (filter.empty()) return true;
    const std::string_view id = results::trimmedIdentity(store.identity(i));
    if (id.size() < filter.size()) return false;
    // A plain loop over the first byte, then the rest: on ten million names
    // a generic search with a predicate costs several times as much.
    const auto first = static_cast<unsigned char>(filter[0]);
    const auto* text = reinterpret_cast<const unsigned char*>(id.data());
    const auto* wanted = reinterpret_cast<const unsigned char*>(filter.data());
    const std::size_t last = id.size() - filter.size();
    for (std::size_t at = 0; at <= last; ++at) {
        if (lower[text[at]] != first) continue;
        std::size_t k = 1;
        while (k < filter.size() && lower[text[at + k]] == wanted[k]) ++k;
        if (k == filter.size()) return true;
    }
    return false;
}

}  // namespace

bool ResultsModel::attemptShown(std::size_t record) const {
    return recordPasses(store_, retakes_, lower_, record, {}, attempts_);
}

bool ResultsModel::passesFilter(std::size_t i, const std::string& filter, Attempts attempts) const {
    return recordPasses(store_, retakes_, lower_, i, filter, attempts);
}

void ResultsModel::refilter() {
    orderFilter_ = filterBytes_;
    orderAttempts_ = attempts_;
    if (filterBytes_.empty() && attempts_ == Attempts::All) {
        order_ = sorted_;
        return;
    }
    order_.clear();
    for (const std::uint32_t r : sorted_)
        if (passesFilter(r, filterBytes_, attempts_)) order_.push_back(r);
}

void ResultsModel::setIdentityFilter(const QString& text) {
    if (text == filter_) return;
    filter_ = text;
    const QByteArray utf8 = text.toUtf8();
    filterBytes_ = std::string(results::trimmedIdentity(
        codepage::fromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())))));
    for (char& c : filterBytes_) c = static_cast<char>(lower_[static_cast<unsigned char>(c)]);
    applyFilters();
}

void ResultsModel::sort(int column, Qt::SortOrder order) {
    if (column == sortColumn_ && order == sortOrder_ && !job_) return;
    if (store_.size() >= backgroundSortFrom_) {
        startSortJob(column, order);
        return;
    }
    RecordOrder sorted;
    if (const auto kept = cachedOrder(column, order)) {
        sorted = *kept;
    } else if (column < 0) {
        sorted.resize(store_.size());
        std::iota(sorted.begin(), sorted.end(), 0u);
    } else {
        sorted = sortedRecords(store_, static_cast<Column>(column), order == Qt::AscendingOrder, lower_, nullptr,
                               &retakes_.attemptNumbers());
        keepOrder(column, order, std::make_shared<const RecordOrder>(sorted));
    }
    showSorted(column, order, std::move(sorted), nullptr);
}

// Shows the records in a new order; visible, when given, is the filtered
// part of sorted, made with the filter in force.
void ResultsModel::showSorted(int column, Qt::SortOrder order, RecordOrder&& sorted, RecordOrder* visible) {
    relayout([&] {
        sortColumn_ = column;
        sortOrder_ = order;
        sorted_ = std::move(sorted);
        if (visible) order_ = std::move(*visible);
        else refilter();
    });
}

std::shared_ptr<const RecordOrder> ResultsModel::cachedOrder(int column, Qt::SortOrder order) const {
    for (const CachedOrder& kept : cache_)
        if (kept.column == column && kept.order == order && kept.records->size() == store_.size()) return kept.records;
    return nullptr;
}

void ResultsModel::keepOrder(int column, Qt::SortOrder order, std::shared_ptr<const RecordOrder> records) {
    // Three orders at most: on ten million records each takes 40 MB.
    constexpr std::size_t kKept = 3;
    if (column < 0 || !records || cachedOrder(column, order)) return;
    if (cache_.size() >= kKept) cache_.erase(cache_.begin());
    cache_.push_back(CachedOrder{column, order, std::move(records)});
}

void ResultsModel::startSortJob(int column, Qt::SortOrder order) {
    stopSortJob();
    auto job = std::make_unique<SortJob>();
    job->column = column;
    job->order = order;
    job->number = ++sortJobs_;
    const std::uint64_t id = job->number;
    const std::atomic<bool>* const cancel = &job->cancel;
    auto result = std::make_shared<SortResult>();
    result->column = column;
    result->order = order;
    result->filter = filterBytes_;
    result->attempts = attempts_;
    result->kept = cachedOrder(column, order);
    // Every copy of ten million indices is made here, not on the window's
    // thread. The worker reads the store and the attempts, which stay as
    // they are while it runs (appends and matched tests wait for it, and it
    // is stopped before either changes), and a copy of the case folding;
    // nothing else of the model.
    const results::RecordStore& store = store_;
    const AttemptIndex& retakes = retakes_;
    job->thread = std::thread([&store, &retakes, lower = lower_, id, cancel, result, model = this] {
        if (result->kept) {
            result->sorted = *result->kept;
        } else if (result->column < 0) {
            result->sorted.resize(store.size());
            std::iota(result->sorted.begin(), result->sorted.end(), 0u);
        } else {
            result->sorted = sortedRecords(store, static_cast<Column>(result->column),
                                           result->order == Qt::AscendingOrder, lower, cancel,
                                           &retakes.attemptNumbers());
            if (cancel->load()) return;
            result->kept = std::make_shared<const RecordOrder>(result->sorted);
        }
        if (cancel->load()) return;
        if (result->filter.empty() && result->attempts == Attempts::All) {
            result->visible = result->sorted;
        } else {
            std::size_t done = 0;
            for (const std::uint32_t r : result->sorted) {
                if (recordPasses(store, retakes, lower, r, result->filter, result->attempts)) result->visible.push_back(r);
                if (++done % (1u << 16) == 0 && cancel->load(std::memory_order_relaxed)) return;
            }
        }
        if (cancel->load()) return;
        // The model only as where to post: it joins this thread before it goes.
        QMetaObject::invokeMethod(
            model, [model, id, result] { model->finishSortJob(id, result); }, Qt::QueuedConnection);
    });
    job_ = std::move(job);
}

void ResultsModel::stopSortJob() {
    if (!job_) return;
    job_->cancel.store(true);
    job_->thread.join();
    job_.reset();
}

void ResultsModel::finishSortJob(std::uint64_t job, const std::shared_ptr<SortResult>& result) {
    // A job since stopped may have queued its result before it was: a new
    // job can have its address, never its number.
    if (!job_ || job_->number != job) return;
    job_->thread.join();
    job_.reset();
    keepOrder(result->column, result->order, result->kept);
    if (result->filter != orderFilter_ || result->attempts != orderAttempts_) {
        // Another filter: other rows, not the same rows moved.
        beginResetModel();
        sortColumn_ = result->column;
        sortOrder_ = result->order;
        sorted_ = std::move(result->sorted);
        order_ = std::move(result->visible);
        orderFilter_ = result->filter;
        orderAttempts_ = result->attempts;
        limitShownRows();
    endResetModel();
    } else {
        showSorted(result->column, result->order, std::move(result->sorted), &result->visible);
    }
    if (pendingAppends_.size() > 0) {
        results::RecordStore more;
        std::swap(more, pendingAppends_);
        appendRecords(std::move(more));
    }
    for (const PendingTest& t : std::exchange(pendingTests_, {})) setTest(t.record, t.finished, t.code, t.name);
    emit sortFinished();
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(exposed_);
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ResultsModel::display(std::size_t i, Column column) const {
    const results::StoredRecord& r = store_[i];
    switch (column) {
    case Column::File: return className(r.file);
    case Column::Line: return QString::number(r.line);
    case Column::Identity:
        // The name as typed, from the item log, where the line's code page lacks it.
        if (const std::string* typed = store_.typedName(i)) return QString::fromStdString(*typed).trimmed();
        return text1252(shownIdentity(i));
    case Column::Finished:
        return r.finished >= 0 ? QString::fromStdString(results::utcText(r.finished)) : QString();
    case Column::Code: return r.code >= 0 ? QString::number(r.code) : QString();
    case Column::Attempt:
        return attempts(i) > 1 ? tr("%1 of %2").arg(attempt(i)).arg(attempts(i)) : QString();
    case Column::WordList: return text1252(store_.label(i));
    case Column::C0: return QString::number(r.counts[0]);
    case Column::Flags: return reports::flagWords(store_.flags(i)).join(QStringLiteral(", "));
    default: break;
    }
    if (column >= Column::C1 && column <= Column::C5)
        return QString::number(
            r.counts[static_cast<std::size_t>(static_cast<int>(column) - static_cast<int>(Column::C1) + 1)]);
    const auto score = columnInfo(column).score;
    if (!score) return {};
    const results::ScoreInfo& info = results::scoreInfo(*score);
    return reports::scoreCellText(info, info.stored ? Scores{} : store_.scores(i), r.raw, r.adjusted);
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount) return {};
    const std::size_t i = recordAt(index.row());
    const auto column = static_cast<Column>(index.column());
    switch (role) {
    case Qt::DisplayRole: return display(i, column);
    case kRecordRole: return QVariant::fromValue<qulonglong>(i);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columnInfo(column).numeric ? Qt::AlignRight | Qt::AlignVCenter
                                                              : Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole: {
        const unsigned flags = store_.flags(i);
        if (column == Column::Flags) return flags ? reports::flagExplanations(flags).join(QLatin1Char('\n')) : QVariant();
        if (column == Column::Raw && (flags & results::kFlagRawMismatch))
            return tr("The counts give %1").arg(store_.scores(i).raw);
        if (column == Column::Adjusted && (flags & results::kFlagAdjustedMismatch))
            return tr("The counts give %1").arg(store_.scores(i).adjusted);
        if (column == Column::File) return QString::fromStdString(store_.file(i));
        if (column == Column::Identity) return tr("As stored: “%1”").arg(text1252(store_.identity(i)));
        return {};
    }
    case Qt::ForegroundRole: {
        const unsigned flags = store_.flags(i);
        const bool mismatch = (column == Column::Raw && (flags & results::kFlagRawMismatch)) ||
                              (column == Column::Adjusted && (flags & results::kFlagAdjustedMismatch));
        if (mismatch || (column == Column::Flags && flags)) return QBrush(QColor(170, 40, 0));
        return {};
    }
    default: return {};
    }
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    const ColumnInfo& info = columnInfo(static_cast<Column>(section));
    if (role == Qt::DisplayRole) return info.header;
    if (role == Qt::ToolTipRole) return info.tooltip;
    return {};
}

void ResultsModel::setTest(std::size_t record, std::int64_t finished, std::int32_t code, const std::string& name) {
    if (record >= store_.size()) {
        const std::size_t waiting = record - store_.size();
        if (waiting < pendingAppends_.size()) pendingAppends_.setTest(waiting, finished, code, name);
        return;
    }
    if (job_) {
        // The worker reads the store: the test waits for the sort to finish.
        pendingTests_.push_back({record, finished, code, name});
        return;
    }
    // Sorted by the finish time or the form, the row moves to its place by
    // the new value: out, then in again, as an appended record goes in.
    const auto column = static_cast<Column>(sortColumn_);
    const bool moves = sortColumn_ >= 0 && (column == Column::Finished || column == Column::Code);
    const auto r = static_cast<std::uint32_t>(record);
    // Its place among the rows shown, whether the view knows that row yet or not.
    const int row = passesFilter(record, orderFilter_, orderAttempts_) ? rowInOrder(record) : -1;
    if (moves) {
        sorted_.erase(std::find(sorted_.begin(), sorted_.end(), r));
        if (row >= 0) eraseRow(static_cast<std::size_t>(row));
    }
    store_.setTest(record, finished, code, name);
    cache_.clear();
    hasTests_ = true;
    if (!moves) {
        if (row >= 0 && static_cast<std::size_t>(row) < exposed_)
            emit dataChanged(index(row, static_cast<int>(Column::Finished)), index(row, static_cast<int>(Column::Code)));
        return;
    }
    insertSorted(sorted_, {r});
    if (row >= 0) insertRows({r});
}

}  // namespace qvox::workbench
