#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/file_input.h"
#include "results/test_match.h"
#include "tests/support/bytes.h"
#include "tests/support/work_dir.h"

namespace qvox::results {
namespace {

// The rows of one test whose yes counts are counts (index = level): position
// p shows an item of level p % 6, the first counts[level] of each level are yes.
std::vector<ItemResponse> testRows(const std::string& time, const std::string& who, int code, LevelCounts counts) {
    std::vector<ItemResponse> rows;
    LevelCounts seen{};
    for (int position = 1; position <= 120; ++position) {
        const int level = position % 6;
        ItemResponse r;
        r.finishedUtc = time;
        r.identity = who;
        r.code = code;
        r.wordList = "English 10K";
        r.position = position;
        r.word = std::string("w").append(std::to_string(position));
        r.level = std::to_string(level);
        r.yes = seen[static_cast<std::size_t>(level)]++ < counts[static_cast<std::size_t>(level)];
        rows.push_back(r);
    }
    return rows;
}

struct Record {
    std::string identity;
    LevelCounts counts;
    std::string expected;  // "time/code", or "" for no match
};

std::vector<std::string> matches(const LoggedTests& logged, const std::vector<Record>& records) {
    TestMatcher matcher(logged.tests());
    std::vector<std::string> shown;
    for (const Record& r : records) {
        const LoggedTest* test = matcher.match(r.identity, "English 10K", r.counts);
        shown.push_back(test ? test->finishedUtc + "/" + std::to_string(test->code) : "");
    }
    return shown;
}

TEST(TestMatch, FollowsIdentityCountsAndOrderThroughRetakesAndExtraTests) {
    const LevelCounts ana1{2, 10, 9, 8, 7, 6}, ana2{1, 15, 14, 12, 10, 8}, ben{0, 5, 5, 5, 5, 5};
    LoggedTests logged;
    for (const auto& test : {testRows("T1", "Ana", 17, ana1),
                             testRows("T2", "Ben", 4, ben),  // its result line was never saved
                             testRows("T3", "Ana", 17, ana2),  // a retake, same form
                             testRows("T4", "Ben", 4, ben), testRows("T5", "'=Eve", 9, ben)})
        for (const ItemResponse& r : test) logged.add(r);
    ASSERT_EQ(logged.tests().size(), 5u);
    EXPECT_EQ(logged.tests()[0].yes, ana1);
    EXPECT_TRUE(logged.tests()[0].complete());

    const std::vector<Record> records = {
        {"Ana", ana1, "T1/17"},
        {"Ana", ana2, "T3/17"},
        {"Ben", ben, "T4/4"},     // after T3: the unsaved T2 is behind
        {"Cleo", ben, ""},        // not in the log
        {"Ana", ana1, ""},        // T1 is taken; no later test of that kind
        {"=Eve", ben, "T5/9"},    // the log guards the formula character
        {"Ben", ana1, ""},        // the same name with other counts
    };
    std::vector<std::string> expected;
    for (const Record& r : records) expected.push_back(r.expected);
    EXPECT_EQ(matches(logged, records), expected);
    EXPECT_EQ(typedIdentity(logged.tests()[4].identity), "=Eve");
    EXPECT_EQ(typedIdentity("'quoted'"), "'quoted'");
}

// Copies that saved the line and the rows under separate locks could list
// tests finishing together in other orders in the two files; logs with test
// ids keep two tests of one name in one second apart, and a name the code
// page lacks matches the record's question marks.
TEST(TestMatch, FindsTestsOutOfOrderByIdAndByTheNameAsTyped) {
    const LevelCounts a{0, 10, 9, 8, 7, 6}, b{1, 15, 14, 12, 10, 8};
    const std::string wang = "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E", li = "\xE6\x9D\x8E\xE5\xB0\x8F\xE7\xBA\xA2";
    LoggedTests logged;
    std::vector<std::vector<ItemResponse>> tests = {
        testRows("T1", "Bo", 3, a), testRows("T1", "Bo", 3, b),  // one name, one second, two tests
        testRows("T2", li, 5, a), testRows("T2", wang, 5, b)};
    const char* ids[] = {"id1", "id2", "id3", "id4"};
    for (std::size_t t = 0; t < tests.size(); ++t)
        for (ItemResponse& r : tests[t]) {
            r.testId = ids[t];
            r.typedName = true;
            logged.add(r);
        }
    ASSERT_EQ(logged.tests().size(), 4u);
    EXPECT_TRUE(logged.tests()[0].complete()) << "two tests of one second stay apart";
    EXPECT_EQ(logged.tests()[3].name(), wang);
    // The result lines came in another order than the rows.
    TestMatcher matcher(logged.tests());
    const LoggedTest* first = matcher.match("Bo", "English 10K", b);
    const LoggedTest* second = matcher.match("???", "English 10K", b);
    const LoggedTest* third = matcher.match("Bo", "English 10K", a);
    const LoggedTest* fourth = matcher.match("???", "English 10K", a);
    ASSERT_TRUE(first && second && third && fourth);
    EXPECT_EQ(first->testId, "id2");
    EXPECT_EQ(second->name(), wang);
    EXPECT_EQ(third->testId, "id1");
    EXPECT_EQ(fourth->name(), li);
    EXPECT_EQ(matcher.match("Bo", "English 10K", a), nullptr) << "each test is matched once";
}

TEST(TestMatch, ReadsTheLogBesideAResultsFileOrNone) {
    testing::TempDir dir;
    const std::string results = dir.file("q_vox_dat.txt");
    EXPECT_EQ(itemLogBeside(results), dir.file("q_vox_items.csv"));
    EXPECT_EQ(itemLogBeside("q_vox_dat.txt"), "q_vox_items.csv");
    EXPECT_TRUE(loggedTestsBeside(results).tests().empty());  // no log: no dates, no error

    testing::writeBytes(dir.file("q_vox_items.csv"), "not,a,log\r\n");
    EXPECT_THROW(loggedTestsBeside(results), InputError);

    std::string log = "finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms\r\n";
    for (const ItemResponse& r : testRows("2026-12-17T09:15:02Z", "Ana", 17, {0, 1, 1, 1, 1, 1}))
        log += r.finishedUtc + "," + r.identity + ",17,English 10K," + std::to_string(r.position) + ",1," + r.word +
               "," + r.level + "," + (r.yes ? "yes" : "no") + ",\r\n";
    testing::writeBytes(dir.file("q_vox_items.csv"), log);
    const LoggedTests logged = loggedTestsBeside(results);
    ASSERT_EQ(logged.tests().size(), 1u);
    EXPECT_EQ(logged.tests()[0].finishedUtc, "2026-12-17T09:15:02Z");
    EXPECT_EQ(logged.tests()[0].yes, (LevelCounts{0, 1, 1, 1, 1, 1}));
}

TEST(TestMatch, ReadsUtcTimesAndTrimsNames) {
    for (const char* text : {"1970-01-01T00:00:00Z", "2026-12-17T09:15:02Z", "2024-02-29T23:59:59Z"}) {
        const auto seconds = utcSeconds(text);
        ASSERT_TRUE(seconds) << text;
        EXPECT_EQ(utcText(*seconds), text);
    }
    EXPECT_EQ(*utcSeconds("2026-12-17T09:15:02Z"), 1797498902);
    for (const char* bad : {"", "2026-12-17 09:15:02Z", "2026-13-17T09:15:02Z", "2026-12-17T09:15:02"})
        EXPECT_FALSE(utcSeconds(bad)) << bad;
    EXPECT_EQ(trimmedIdentity(" Ana Lee \t"), "Ana Lee");
    EXPECT_EQ(trimmedIdentity("   "), "");
}

}  // namespace
}  // namespace qvox::results
