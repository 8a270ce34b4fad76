// Sorting the class table: every column in both directions against a plain
// comparison sort, and the large-store path that sorts on a worker thread
// while the table stays usable.
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <limits>
#include <numeric>
#include <random>
#include <thread>

#include "workbench/attempt_index.h"
#include "workbench/results_model.h"
#include "workbench/sort_order.h"
#include "engine/taker_key.h"
#include "results/test_match.h"
#include <map>

using namespace qvox::workbench;
namespace results = qvox::results;

namespace {

// Identities that tie on their first 8, 16 or 24 bytes (or are exactly that
// long), differ only in case, in blanks at either end or in a Windows-1252
// letter, begin one another, differ only by a NUL byte, or are empty; two
// files, two word lists, stored scores edited by hand.
results::RecordStore mixedStore(std::size_t records, unsigned seed) {
    static const std::string kNames[] = {"Lena Fischer ",
                                         "lena fischer ",
                                         "LENA FISCHERIN",
                                         "Lena Fischer",
                                         "Ana",
                                         " ana ",
                                         "\tANA",
                                         std::string("ana\0", 4),
                                         "\xC9lise Dahl",
                                         "\xE9lise dahl",
                                         "Zo\xEB",
                                         "",
                                         "Ana Abbo",
                                         "Ana Abbott Berg-",
                                         "Lena Fischer-Holm-Berg-L",
                                         "lena fischer-holm-berg-lund",
                                         "Lena Fischer-Holm-Berg-Lund-Moreau",
                                         "Ana\xA0 Lima",
                                         "ANA  LIMA\x81",
                                         "\x8A" "arka \xD8stby",
                                         "\x9A" "arka \xF8stby"};
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> name(0, std::size(kNames) - 1), number(0, 30), count(0, 22), rare(0, 15);
    results::RecordStore store;
    const std::uint16_t files[] = {store.addFile("b/q_vox_dat.txt"), store.addFile("A/q_vox_dat.txt")};
    for (std::size_t i = 0; i < records; ++i) {
        std::string identity = kNames[name(random)];
        if (rare(random) > 3) identity += std::to_string(number(random));
        qvox::LevelCounts counts{};
        for (auto& c : counts) c = count(random);
        const qvox::Scores s = qvox::scoreCounts(counts);
        const auto raw = static_cast<std::int32_t>(rare(random) == 0 ? 9999 : s.raw);
        const auto adjusted = static_cast<std::int32_t>(rare(random) == 0 ? 1 : s.adjusted);
        store.add(files[i % 3 == 0], static_cast<std::int64_t>(1 + number(random)), identity, raw, adjusted,
                  rare(random) == 0 ? "my list" : "English 10K", counts);
    }
    return store;
}

// The order by a plain comparison of each record's own values.
RecordOrder referenceOrder(const results::RecordStore& store, Column column, bool ascending, const CaseFolding& lower) {
    auto text = [&](std::size_t i) -> std::string {
        const std::string_view t = column == Column::Identity   ? qvox::results::trimmedIdentity(store.identity(i))
                                   : column == Column::WordList ? store.label(i)
                                                                : std::string_view(store.file(i));
        std::string folded;
        for (const char c : t) folded.push_back(static_cast<char>(lower[static_cast<unsigned char>(c)]));
        return folded;
    };
    // Attempts: each taker key counted in its file, in file order.
    std::vector<double> attempts(store.size());
    std::map<std::pair<std::size_t, std::string>, int> seen;
    for (std::size_t i = 0; i < store.size(); ++i) attempts[i] = ++seen[{store[i].file, qvox::takerKeyOfCodePage(store.identity(i))}];
    auto number = [&](std::size_t i) -> double {
        const results::StoredRecord& r = store[i];
        const qvox::Scores s = store.scores(i);
        const double undefined = -std::numeric_limits<double>::infinity();
        using qvox::results::Score;
        const std::pair<Score, double> counted[] = {
            {Score::Hits, static_cast<double>(s.hits)},
            {Score::FalseAlarms, static_cast<double>(s.falseAlarms)},
            {Score::H, s.h},
            {Score::F, s.f},
            {Score::HMinusF, s.hMinusF},
            {Score::Cfg, s.cfg.value_or(undefined)},
            {Score::DeltaM, s.deltaM.value_or(undefined)},
            {Score::Isdt, s.isdt.value_or(undefined)},
            {Score::CorrectAv, s.correctAv},
            {Score::DPrime, s.dPrime},
            {Score::Criterion, s.criterion},
            {Score::APrime, s.aPrime.value_or(undefined)},
            {Score::BDoublePrime, s.bDoublePrime.value_or(undefined)}};
        for (const auto& [score, value] : counted)
            if (column == scoreColumn(score)) return value;
        switch (column) {
        case Column::Line: return static_cast<double>(r.line);
        case Column::Raw: return r.raw;
        case Column::Adjusted: return r.adjusted;
        case Column::C0: return r.counts[0];
        case Column::Flags: return store.flags(i);
        case Column::Finished: return static_cast<double>(r.finished);
        case Column::Code: return r.code;
        case Column::Attempt: return attempts[i];
        default: return r.counts[static_cast<std::size_t>(static_cast<int>(column) - static_cast<int>(Column::C1) + 1)];
        }
    };
    const bool isText = column == Column::Identity || column == Column::WordList || column == Column::File;
    RecordOrder order(store.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (isText) {
            // Bytes compare as unsigned, as the case folding gives them.
            const std::string x = text(a), y = text(b);
            const int c = std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                                       [](char p, char q) {
                                                           return static_cast<unsigned char>(p) <
                                                                  static_cast<unsigned char>(q);
                                                       })
                              ? -1
                          : x == y ? 0
                                   : 1;
            return ascending ? c < 0 : c > 0;
        }
        return ascending ? number(a) < number(b) : number(a) > number(b);
    });
    return order;
}

// Each record's attempt of its taker key in its file, and how many that
// key has, counted plainly through the engine's function: the index's own
// pass over ASCII names must agree with it.
std::pair<std::vector<int>, std::vector<int>> referenceAttempts(const results::RecordStore& store) {
    std::map<std::pair<std::size_t, std::string>, std::vector<std::size_t>> names;
    std::vector<int> attempt(store.size()), attempts(store.size());
    for (std::size_t i = 0; i < store.size(); ++i) {
        const std::string* typed = store.typedName(i);
        auto& records = names[{store[i].file, typed ? qvox::takerKey(*typed) : qvox::takerKeyOfCodePage(store.identity(i))}];
        records.push_back(i);
        attempt[i] = static_cast<int>(records.size());
    }
    for (const auto& [name, records] : names)
        for (const std::size_t r : records) attempts[r] = static_cast<int>(records.size());
    return {attempt, attempts};
}

// A table with a view over it, as the window has, and a model that sorts
// and filters on the spot, to compare with.
struct Shown {
    ResultsModel model;
    QTableView view;
    Shown() { view.setModel(&model); }
    // The rows the view knows, in order, once it knows them all.
    std::vector<std::size_t> rows() {
        for (int wait = 0; wait < 3000 && static_cast<std::size_t>(model.rowCount()) != model.visibleRecords().size(); ++wait)
            QTest::qWait(10);
        std::vector<std::size_t> records;
        for (int row = 0; row < model.rowCount(); ++row)
            records.push_back(model.index(row, 0).data(ResultsModel::kRecordRole).toULongLong());
        return records;
    }
};

std::vector<std::size_t> recordsOf(const ResultsModel& model) {
    return {model.visibleRecords().begin(), model.visibleRecords().end()};
}

// The same generated class in a model that sorts on its worker however small
// the class, and in one that sorts on the spot, to compare against.
void sameClass(ResultsModel& background, ResultsModel& onTheSpot, std::size_t records, unsigned seed) {
    background.setBackgroundSortFrom(0);
    background.resetRecords(mixedStore(records, seed));
    onTheSpot.resetRecords(mixedStore(records, seed));
}

}  // namespace

class SortOrderTest : public QObject {
    Q_OBJECT

private slots:
    void everyColumnBothWaysMatchesAComparisonSort() {
        const results::RecordStore store = mixedStore(4000, 16);
        const CaseFolding lower = caseFolding();
        for (int c = 0; c < kColumnCount; ++c) {
            for (const bool ascending : {true, false}) {
                const auto column = static_cast<Column>(c);
                const RecordOrder got = sortedRecords(store, column, ascending, lower);
                const RecordOrder want = referenceOrder(store, column, ascending, lower);
                QVERIFY2(got == want, qPrintable(QStringLiteral("column %1 %2").arg(c).arg(ascending ? "up" : "down")));
            }
        }
        QVERIFY(sortedRecords(results::RecordStore(), Column::Identity, true, lower).empty());
    }

    void aCancelledSortStopsEarly() {
        const results::RecordStore store = mixedStore(2000, 3);
        const std::atomic<bool> cancel{true};
        QVERIFY(sortedRecords(store, Column::Identity, true, caseFolding(), &cancel).empty());
        QVERIFY(sortedRecords(store, Column::Line, true, caseFolding(), &cancel).empty());
    }

    // Above the threshold the sort runs on the worker: the table keeps its
    // rows meanwhile, appends and a filter typed meanwhile are not lost, and
    // the order shown at the end is the one a sort on the spot gives.
    void aLargeStoreSortsOnTheWorkerAndStaysUsable() {
        ResultsModel background, onTheSpot;
        sameClass(background, onTheSpot, 30000, 5);
        QSignalSpy finished(&background, &ResultsModel::sortFinished);

        background.sort(static_cast<int>(Column::Identity), Qt::DescendingOrder);
        QVERIFY(background.sorting());
        QCOMPARE(background.rowCount(), 30000);  // still shown, in the old order
        results::RecordStore more;
        more.add(more.addFile("b/q_vox_dat.txt"), 99, "aaa late", 0, 0, "English 10K", {});
        background.appendRecords(std::move(more));
        background.setIdentityFilter(QStringLiteral("FISCHER"));
        QVERIFY(finished.wait(30000));
        QVERIFY(!background.sorting());

        results::RecordStore same;
        same.add(same.addFile("b/q_vox_dat.txt"), 99, "aaa late", 0, 0, "English 10K", {});
        onTheSpot.appendRecords(std::move(same));
        onTheSpot.setIdentityFilter(QStringLiteral("FISCHER"));
        onTheSpot.sort(static_cast<int>(Column::Identity), Qt::DescendingOrder);
        QCOMPARE(background.store().size(), std::size_t{30001});
        QVERIFY(background.visibleRecords() == onTheSpot.visibleRecords());
        QCOMPARE(background.sortColumn(), static_cast<int>(Column::Identity));

        // Back to a column sorted before: from the kept order, the same rows.
        background.sort(static_cast<int>(Column::Adjusted), Qt::AscendingOrder);
        QVERIFY(finished.wait(30000));
        background.sort(static_cast<int>(Column::Identity), Qt::DescendingOrder);
        QVERIFY(finished.wait(30000));
        QVERIFY(background.visibleRecords() == onTheSpot.visibleRecords());

        // Fresh records while a sort runs: that sort is dropped, and the
        // column shown is sorted afresh over the new records.
        background.sort(static_cast<int>(scoreColumn(qvox::results::Score::Isdt)), Qt::AscendingOrder);
        background.setIdentityFilter(QString());
        background.resetRecords(mixedStore(100, 9));
        QCOMPARE(background.rowCount(), 100);
        QVERIFY(finished.wait(30000));
        QCOMPARE(background.sortColumn(), static_cast<int>(Column::Identity));
        onTheSpot.setIdentityFilter(QString());
        onTheSpot.resetRecords(mixedStore(100, 9));
        QVERIFY(background.visibleRecords() == onTheSpot.visibleRecords());
    }

    // Counted record by record as a live file grows (the table grows its
    // slots again and again) or all at once, the attempts are the same.
    void attemptsCountedInAnyStepsMatchAPlainCount() {
        results::RecordStore store = mixedStore(3000, 21);
        // Some names known as typed, as an item log gives them: spaced and
        // cased otherwise than the line's, or beyond its code page.
        const std::string typedNames[] = {"\xC3\x89LISE  DAHL", " ana", "\xD0\x9E\xD0\x9B\xD0\xAC\xD0\x93\xD0\x90",
                                          "\xD0\x9E\xD0\xBB\xD1\x8C\xD0\xB3\xD0\xB0"};
        std::vector<std::string> typed(store.size());
        for (std::size_t i = 0; i < store.size(); i += 7) {
            typed[i] = typedNames[i / 7 % std::size(typedNames)];
            store.setTest(i, 0, 17, typed[i]);
        }
        const auto [attempt, attempts] = referenceAttempts(store);
        AttemptIndex atOnce, stepByStep;
        atOnce.add(store, 0);
        std::vector<std::uint32_t> superseded;
        results::RecordStore growing;
        for (std::size_t i = 0; i < store.size(); ++i) {
            results::RecordStore one;
            one.add(one.addFile(store.file(i)), store[i].line, store.identity(i), store[i].raw, store[i].adjusted,
                    store.label(i), store.counts(i));
            one.setTest(0, 0, 17, typed[i]);
            growing.append(std::move(one));
            stepByStep.add(growing, i, &superseded);
        }
        for (std::size_t i = 0; i < store.size(); ++i) {
            QCOMPARE(atOnce.attempt(i), attempt[i]);
            QCOMPARE(atOnce.attempts(i), attempts[i]);
            QCOMPARE(stepByStep.attempt(i), attempt[i]);
            QCOMPARE(stepByStep.attempts(i), attempts[i]);
            QCOMPARE(atOnce.attempts(atOnce.latest(i)), atOnce.attempt(atOnce.latest(i)));
        }
        QVERIFY(atOnce.hasRetakes());
        // Each earlier attempt is superseded once, by the attempt after it.
        std::size_t retakes = 0;
        for (std::size_t i = 0; i < store.size(); ++i) retakes += attempt[i] > 1;
        QCOMPARE(superseded.size(), retakes);
    }

    // A sort given up for a newer one never shows, even when it finished
    // and its result waits in the event queue when the newer one starts.
    void anOlderSortNeverOverwritesANewerOne() {
        ResultsModel background, onTheSpot;
        sameClass(background, onTheSpot, 20000, 8);
        QSignalSpy finished(&background, &ResultsModel::sortFinished);
        background.sort(static_cast<int>(Column::Line), Qt::DescendingOrder);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // done, its result queued
        background.sort(static_cast<int>(Column::Identity), Qt::AscendingOrder);
        background.sort(static_cast<int>(Column::Raw), Qt::AscendingOrder);
        QVERIFY(finished.wait(30000));
        QTest::qWait(300);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(background.sortColumn(), static_cast<int>(Column::Raw));
        onTheSpot.sort(static_cast<int>(Column::Raw), Qt::AscendingOrder);
        QVERIFY(recordsOf(background) == recordsOf(onTheSpot));
    }

    // The filters changed while the worker sorts: the rows shown at the end
    // are those of the last filters, in the last order, as the view knows them.
    void filtersChangedDuringASortGiveTheRightRows() {
        Shown large;
        ResultsModel onTheSpot;
        sameClass(large.model, onTheSpot, 30000, 12);
        QSignalSpy finished(&large.model, &ResultsModel::sortFinished);
        large.model.sort(static_cast<int>(Column::Identity), Qt::AscendingOrder);
        large.model.setIdentityFilter(QStringLiteral("lena"));
        large.model.setAttemptFilter(ResultsModel::Attempts::Latest);
        large.model.setIdentityFilter(QStringLiteral(" FISCHER"));
        QVERIFY(finished.wait(30000));
        QTRY_VERIFY(!large.model.sorting());
        onTheSpot.setAttemptFilter(ResultsModel::Attempts::Latest);
        onTheSpot.setIdentityFilter(QStringLiteral(" FISCHER"));
        onTheSpot.sort(static_cast<int>(Column::Identity), Qt::AscendingOrder);
        QVERIFY(!onTheSpot.visibleRecords().empty());
        QVERIFY(large.rows() == recordsOf(onTheSpot));
        for (const std::size_t r : recordsOf(onTheSpot))
            QCOMPARE(onTheSpot.attempt(r), onTheSpot.attempts(r));
    }

    // Records appended to a sorted, filtered table go to their sorted places,
    // one by one or many at once; a retake takes the row of the attempt
    // before it when only the latest show. The same as reading them all.
    void appendsLandWhereAFreshReadPutsThem() {
        const results::RecordStore all = mixedStore(6000, 30);
        auto part = [&all](std::size_t from, std::size_t to) {
            results::RecordStore store;
            for (std::size_t i = from; i < to; ++i)
                store.add(store.addFile(all.file(i)), all[i].line, all.identity(i), all[i].raw, all[i].adjusted,
                          all.label(i), all.counts(i));
            return store;
        };
        for (const auto attempts : {ResultsModel::Attempts::All, ResultsModel::Attempts::Latest}) {
            Shown live;
            live.model.setAttemptFilter(attempts);
            live.model.setIdentityFilter(QStringLiteral("ana"));
            live.model.sort(static_cast<int>(Column::Identity), Qt::DescendingOrder);
            live.model.resetRecords(part(0, 4000));
            live.view.selectRow(3);
            const std::size_t selected = live.model.recordAt(3);
            live.model.appendRecords(part(4000, 4001));   // one place
            live.model.appendRecords(part(4001, 4003));   // two
            live.model.appendRecords(part(4003, 6000));   // many: a new layout
            ResultsModel fresh;
            fresh.setAttemptFilter(attempts);
            fresh.setIdentityFilter(QStringLiteral("ana"));
            fresh.sort(static_cast<int>(Column::Identity), Qt::DescendingOrder);
            fresh.resetRecords(part(0, 6000));
            QVERIFY(live.rows() == recordsOf(fresh));
            QCOMPARE(live.view.verticalHeader()->count(), fresh.rowCount());
            // The selection went with its record, or with its row when a retake took that.
            const QModelIndexList rows = live.view.selectionModel()->selectedRows();
            if (attempts == ResultsModel::Attempts::All || fresh.rowOf(selected) >= 0) {
                QCOMPARE(rows.size(), 1);
                QCOMPARE(live.model.recordAt(rows.front().row()), selected);
            }
        }
    }

    // A large table is told to the view a step at a time; what comes in
    // meanwhile (appends, a sort) leaves it with every row in its place.
    void theViewLearnsOfALargeTableStepByStep() {
        Shown large;
        large.model.setRowsShownAtOnce(1000);
        large.model.setBackgroundSortFrom(0);
        large.model.resetRecords(mixedStore(9000, 4));
        QCOMPARE(large.model.rowCount(), 1000);
        QCOMPARE(large.model.visibleRecords().size(), std::size_t{9000});
        QCOMPARE(large.model.rowOf(8999), -1);  // not known to the view yet
        results::RecordStore more;
        more.add(more.addFile("b/q_vox_dat.txt"), 99, "late", 0, 0, "English 10K", {});
        large.model.appendRecords(std::move(more));
        QCOMPARE(large.model.rowCount(), 1000);
        QVERIFY(large.rows().size() == 9001);
        QCOMPARE(large.view.verticalHeader()->count(), 9001);
        QCOMPARE(large.model.rowOf(9000), 9000);

        large.view.selectRow(5);
        const std::size_t chosen = large.model.recordAt(5);
        QSignalSpy finished(&large.model, &ResultsModel::sortFinished);
        large.model.sort(static_cast<int>(Column::Adjusted), Qt::DescendingOrder);
        QVERIFY(finished.wait(30000));
        // The selection went with its record, whole row.
        const QModelIndexList selected = large.view.selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(large.model.recordAt(selected.front().row()), chosen);
        QCOMPARE(large.view.selectionModel()->selectedIndexes().size(), kColumnCount);
        ResultsModel onTheSpot;
        results::RecordStore same = mixedStore(9000, 4);
        results::RecordStore late;
        late.add(late.addFile("b/q_vox_dat.txt"), 99, "late", 0, 0, "English 10K", {});
        same.append(std::move(late));
        onTheSpot.resetRecords(std::move(same));
        onTheSpot.sort(static_cast<int>(Column::Adjusted), Qt::DescendingOrder);
        QVERIFY(large.rows() == recordsOf(onTheSpot));
    }
};

QTEST_MAIN(SortOrderTest)
#include "sort_order_test.moc"
