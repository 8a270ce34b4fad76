// Sorting the class table: every column in both directions against a plain
// comparison sort, and the large-store path that sorts on a worker thread
// while the table stays usable.
#include <QSignalSpy>
#include <QtTest>
#include <limits>
#include <numeric>
#include <random>

#include "workbench/results_model.h"
#include "workbench/sort_order.h"
#include "results/test_match.h"
#include <map>

using namespace qvox::workbench;

namespace {

// Identities that tie on their first eight or sixteen bytes, differ only in
// case or in a Windows-1252 letter, begin one another, or are empty; two
// files, two word lists, stored scores edited by hand.
RecordStore mixedStore(std::size_t records, unsigned seed) {
    static const char* const kNames[] = {"Lena Fischer ", "lena fischer ", "LENA FISCHERIN", "Lena Fischer",
                                         "Ana",           "ana ",          "\xC9lise Dahl",    "\xE9lise dahl",
                                         "Zo\xEB",        "",              "Lena Fischer-Holm-Berg-Lund-Moreau"};
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> name(0, std::size(kNames) - 1), number(0, 30), count(0, 22), rare(0, 15);
    RecordStore store;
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
RecordOrder referenceOrder(const RecordStore& store, Column column, bool ascending, const CaseFolding& lower) {
    auto text = [&](std::size_t i) -> std::string {
        const std::string_view t = column == Column::Identity   ? qvox::results::trimmedIdentity(store.identity(i))
                                   : column == Column::WordList ? store.label(i)
                                                                : std::string_view(store.file(i));
        std::string folded;
        for (const char c : t) folded.push_back(static_cast<char>(lower[static_cast<unsigned char>(c)]));
        return folded;
    };
    // Attempts: each trimmed, case-folded name counted in its file, in file order.
    std::vector<double> attempts(store.size());
    std::map<std::pair<std::size_t, std::string>, int> seen;
    for (std::size_t i = 0; i < store.size(); ++i) {
        std::string name;
        for (const char c : qvox::results::trimmedIdentity(store.identity(i)))
            name.push_back(static_cast<char>(lower[static_cast<unsigned char>(c)]));
        attempts[i] = ++seen[{store[i].file, name}];
    }
    auto number = [&](std::size_t i) -> double {
        const StoredRecord& r = store[i];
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
            {Score::CorrectAv, s.correctAv}};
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

}  // namespace

class SortOrderTest : public QObject {
    Q_OBJECT

private slots:
    void everyColumnBothWaysMatchesAComparisonSort() {
        const RecordStore store = mixedStore(4000, 16);
        const CaseFolding lower = caseFolding();
        for (int c = 0; c < kColumnCount; ++c) {
            for (const bool ascending : {true, false}) {
                const auto column = static_cast<Column>(c);
                const RecordOrder got = sortedRecords(store, column, ascending, lower);
                const RecordOrder want = referenceOrder(store, column, ascending, lower);
                QVERIFY2(got == want, qPrintable(QStringLiteral("column %1 %2").arg(c).arg(ascending ? "up" : "down")));
            }
        }
        QVERIFY(sortedRecords(RecordStore(), Column::Identity, true, lower).empty());
    }

    void aCancelledSortStopsEarly() {
        const RecordStore store = mixedStore(2000, 3);
        const std::atomic<bool> cancel{true};
        QVERIFY(sortedRecords(store, Column::Identity, true, caseFolding(), &cancel).empty());
        QVERIFY(sortedRecords(store, Column::Line, true, caseFolding(), &cancel).empty());
    }

    // Above the threshold the sort runs on the worker: the table keeps its
    // rows meanwhile, appends and a filter typed meanwhile are not lost, and
    // the order shown at the end is the one a sort on the spot gives.
    void aLargeStoreSortsOnTheWorkerAndStaysUsable() {
        ResultsModel background, onTheSpot;
        background.setBackgroundSortFrom(0);
        background.resetRecords(mixedStore(30000, 5));
        onTheSpot.resetRecords(mixedStore(30000, 5));
        QSignalSpy finished(&background, &ResultsModel::sortFinished);

        background.sort(static_cast<int>(Column::Identity), Qt::DescendingOrder);
        QVERIFY(background.sorting());
        QCOMPARE(background.rowCount(), 30000);  // still shown, in the old order
        RecordStore more;
        more.add(more.addFile("b/q_vox_dat.txt"), 99, "aaa late", 0, 0, "English 10K", {});
        background.appendRecords(std::move(more));
        background.setIdentityFilter(QStringLiteral("FISCHER"));
        QVERIFY(finished.wait(30000));
        QVERIFY(!background.sorting());

        RecordStore same;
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
};

QTEST_MAIN(SortOrderTest)
#include "sort_order_test.moc"
