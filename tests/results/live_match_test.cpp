#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/live_match.h"
#include "results/test_match.h"

namespace qvox::results {
namespace {

const std::string kHeader = "finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms\r\n";

// The 120 rows of one test whose yes counts are counts: position p shows an
// item of level p % 6, the first counts[level] of each level answered yes.
std::string testRows(const std::string& time, const std::string& who, int code, const LevelCounts& counts) {
    std::string out;
    LevelCounts seen{};
    for (int p = 1; p <= 120; ++p) {
        const auto level = static_cast<std::size_t>(p % 6);
        const bool yes = seen[level]++ < counts[level];
        out += time + "," + who + "," + std::to_string(code) + ",English 10K," + std::to_string(p) + "," +
               std::to_string((p - 1) / 6 + 1) + ",w" + std::to_string(p) + "," + std::to_string(level) + "," +
               (yes ? "yes" : "no") + ",812.5\r\n";
    }
    return out;
}

struct Record {
    std::string identity;
    LevelCounts counts;
};

// "time/code" per record, "" where none, as the live matcher has them now.
std::vector<std::string> shown(std::vector<std::string>& cells, LiveTestMatch& live) {
    for (const LiveTestMatch::Match& m : live.takeMatches())
        cells.at(m.record) = utcText(m.finished).substr(11, 8) + "/" + std::to_string(m.code);
    return cells;
}

const LevelCounts ana1{2, 10, 9, 8, 7, 6}, ana2{1, 15, 14, 12, 10, 8}, ben{0, 5, 5, 5, 5, 5};

// Read whole, it matches as the matcher of a file read once does: retakes in
// order, a test without a result line skipped, a record without a test left empty.
TEST(LiveMatch, ReadWholeItMatchesAsTheFilesMatcher) {
    const std::string log = kHeader + testRows("2026-12-01T08:00:01Z", "Ana", 17, ana1) +
                            testRows("2026-12-01T08:00:02Z", "Ben", 4, ben) +
                            testRows("2026-12-01T08:00:03Z", "Ana", 17, ana2) +
                            testRows("2026-12-01T08:00:04Z", "Ben", 4, ben);
    const std::vector<Record> records{{"Ana", ana1}, {"Ana", ana2}, {"Ben", ben}, {"Cleo", ben}, {"Ana", ana1}};
    LiveTestMatch live;
    live.feedLog(log);
    for (std::size_t i = 0; i < records.size(); ++i) live.addRecord(i, records[i].identity, "English 10K", records[i].counts);
    std::vector<std::string> cells(records.size());
    EXPECT_EQ(shown(cells, live), (std::vector<std::string>{"08:00:01/17", "08:00:03/17", "08:00:04/4", "", ""}));

    LoggedTests logged;
    ItemLogReader reader([&](const ItemResponse& r) { logged.add(r); }, [](const Problem&) {});
    reader.feed(log);
    TestMatcher matcher(logged.tests());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const LoggedTest* test = matcher.match(records[i].identity, "English 10K", records[i].counts);
        EXPECT_EQ(test ? test->finishedUtc.substr(11, 8) + "/" + std::to_string(test->code) : "", cells[i]) << i;
    }
}

// Both files grow as the test writes them: the result line, then the rows,
// which a look at the log may catch half written.
TEST(LiveMatch, ARecordWaitsForItsRowsAndRetakesStayInOrder) {
    LiveTestMatch live;
    std::vector<std::string> cells(4);
    live.feedLog(kHeader + testRows("2026-12-01T08:00:01Z", "Ana", 17, ana1));
    live.addRecord(0, "Ana", "English 10K", ana1);
    EXPECT_EQ(shown(cells, live)[0], "08:00:01/17");

    // Ana's retake with the same counts: its line first, its rows split mid-row.
    live.addRecord(1, "Ana", "English 10K", ana1);
    EXPECT_EQ(shown(cells, live)[1], "");
    EXPECT_EQ(live.waiting(), 1u);
    const std::string retake = testRows("2026-12-01T09:30:00Z", "Ana", 4, ana1);
    live.feedLog(retake.substr(0, 2000));
    EXPECT_EQ(shown(cells, live)[1], "");  // a part of the rows has too few yes answers
    live.feedLog(retake.substr(2000));
    EXPECT_EQ(shown(cells, live)[1], "09:30:00/4");
    EXPECT_EQ(live.waiting(), 0u);

    // A record whose test never comes is given up once a later one is matched.
    live.addRecord(2, "Cleo", "English 10K", ben);
    live.addRecord(3, "Ben", "English 10K", ben);
    live.feedLog(testRows("2026-12-01T10:00:00Z", "Ben", 9, ben));
    EXPECT_EQ(shown(cells, live), (std::vector<std::string>{"08:00:01/17", "09:30:00/4", "", "10:00:00/9"}));
    EXPECT_EQ(live.waiting(), 0u);
    live.feedLog(testRows("2026-12-01T10:05:00Z", "Cleo", 9, ben));
    EXPECT_EQ(shown(cells, live)[2], "");
}

TEST(LiveMatch, AFileThatIsNoItemLogMatchesNothing) {
    LiveTestMatch live;
    live.feedLog("Ana Abbott: 5000: 5000: English 10K 20 20 20 20 20: 0 \r\n");
    live.addRecord(0, "Ana", "English 10K", ana1);
    EXPECT_FALSE(live.isItemLog());
    EXPECT_TRUE(live.takeMatches().empty());
}

}  // namespace
}  // namespace qvox::results
