#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "results/csv_reader.h"
#include "results/file_input.h"
#include "results/item_log.h"
#include "results/item_statistics.h"
#include "tests/support/bytes.h"
#include "tests/support/word_file.h"
#include "tests/support/work_dir.h"

namespace qvox::results {
namespace {

// Rows as "line|field|field..." with a trailing "!" when malformed.
std::vector<std::string> csvRows(const std::string& text, std::size_t chunk) {
    std::vector<std::string> rows;
    CsvReader csv;
    const CsvRowHandler onRow = [&rows](const CsvRow& row) {
        std::string shown = std::to_string(row.line);
        for (const std::string_view field : row.fields) shown.append("|").append(field);
        rows.push_back(shown + (row.malformed ? "!" : ""));
    };
    for (std::size_t at = 0; at < text.size(); at += chunk) csv.feed(std::string_view(text).substr(at, chunk), onRow);
    csv.finish(onRow);
    return rows;
}

TEST(ItemLog, KnowsALevelByItsDigitItsBandOrTheOldestLogsWord) {
    const std::vector<std::pair<std::string_view, std::optional<int>>> cases = {
        {"0", 0},       {"pseudo", 0},    {"Err", 0},        {"1", 1},      {"6k", 1},    {"9k", 4},
        {"5", 5},       {"10k", 5},       {"", std::nullopt}, {"6", std::nullopt}, {"5k", std::nullopt},
        {"11k", std::nullopt}, {"6K", std::nullopt}, {"Pseudo", std::nullopt}, {"err", std::nullopt},
        {"01", std::nullopt},  {"pseudo ", std::nullopt}, {"-1", std::nullopt},
    };
    for (const auto& [text, level] : cases) EXPECT_EQ(levelIndex(text), level) << "'" << text << "'";
}

TEST(CsvReader, FollowsRfc4180AndMarksBrokenRows) {
    const std::string text =
        "a,\"b,c\",\"say \"\"hi\"\"\"\r\n"  // 1
        "\"two\r\nlines\",x\n"              // 2-3
        "\r"                                // 4: blank
        "bad\"quote,y\r\n"                  // 5
        "\"closed\"junk,z\r\n"              // 6
        ",\r\n"                             // 7: two empty fields
        "\"open";                           // 8: never closed
    const std::vector<std::string> expected = {
        "1|a|b,c|say \"hi\"", "2|two\r\nlines|x", "4|", "5|bad\"quote|y!", "6|closedjunk|z!", "7||", "8|open!",
    };
    for (const std::size_t chunk : {text.size(), std::size_t{1}, std::size_t{3}}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(csvRows(text, chunk), expected);
    }
}

const std::string kHeader = "finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms\r\n";

std::string row(const std::string& time, const std::string& who, int code, int position, const std::string& word,
                const std::string& level, bool yes, const std::string& rt = "812.5") {
    return time + "," + who + "," + std::to_string(code) + ",English 10K," + std::to_string(position) + "," +
           std::to_string((position - 1) / 6 + 1) + "," + word + "," + level + "," + (yes ? "yes" : "no") + "," + rt +
           "\r\n";
}

struct LogSeen {
    std::vector<ItemResponse> responses;
    std::vector<std::int64_t> problems;
    ItemLogReader reader{[this](const ItemResponse& r) { responses.push_back(r); },
                         [this](const Problem& p) { problems.push_back(p.line); }};
};

TEST(ItemLog, TakesSoundRowsAndReportsTheOthers) {
    const std::string log = kHeader + row("2026-12-17T09:15:02Z", "\"Smith, Ana\"", 17, 1, "l1n001f1", "6k", true) +
                            "\r\n" + kHeader +  // joined logs: a blank line and a second header
                            row("2026-12-17T09:15:02Z", "Ana", 17, 2, "l0n001f6", "pseudo", false, "") +
                            row("t", "Ana", 10000, 3, "x", "6k", true) +  // code out of range
                            row("t", "Ana", 17, 121, "x", "6k", true) +   // position out of range
                            row("t", "Ana", 17, 3, "x", "11k", true) +    // no such level
                            row("t", "Ana", 17, 3, "x", "6k", true, "fast") +
                            "t,Ana,17,English 10K,3,1,x,6k,maybe,\r\n";
    LogSeen seen;
    seen.reader.feed(log);
    seen.reader.finish();
    ASSERT_EQ(seen.responses.size(), 2u);
    EXPECT_EQ(seen.responses[0].identity, "Smith, Ana");
    EXPECT_EQ(seen.responses[0].code, 17);
    EXPECT_TRUE(seen.responses[0].yes);
    EXPECT_EQ(*seen.responses[0].rtMs, 812.5);
    EXPECT_EQ(seen.responses[1].level, "pseudo");
    EXPECT_FALSE(seen.responses[1].rtMs.has_value());
    EXPECT_EQ(seen.problems, (std::vector<std::int64_t>{6, 7, 8, 9, 10}));
}

TEST(ItemLog, AQuoteLeftOpenSpoilsOnlyItsOwnRow) {
    const std::string log = kHeader + row("2026-12-17T09:15:02Z", "Ana", 17, 1, "lantern", "6k", true) +
                            row("2026-12-17T09:15:02Z", "\"Ana", 17, 2, "plorm", "pseudo", false) +  // line 3
                            row("2026-12-17T09:15:02Z", "Ana", 17, 3, "x", "7k", true) +
                            row("2026-12-17T09:15:02Z", "Ana", 17, 4, "y", "8k", false);
    for (const std::size_t chunk : {log.size(), std::size_t{1}, std::size_t{7}}) {
        SCOPED_TRACE(chunk);
        LogSeen seen;
        for (std::size_t at = 0; at < log.size(); at += chunk) seen.reader.feed(std::string_view(log).substr(at, chunk));
        seen.reader.finish();
        ASSERT_EQ(seen.responses.size(), 3u);
        EXPECT_EQ(seen.responses[1].line, 4);
        EXPECT_EQ(seen.responses[2].position, 4);
        EXPECT_EQ(seen.problems, std::vector<std::int64_t>{3});
    }
}

// The first bytes decide: a file that is no item log is refused as soon as
// they differ from the header, even one that never ends. A byte-order mark
// (as some editors and spreadsheets save) is no difference.
TEST(ItemLog, TakesTheHeaderAfterAByteOrderMarkAndRefusesAnyOtherStart) {
    const std::string rows = row("2026-12-17T09:15:02Z", "Ana", 17, 1, "lantern", "6k", true);
    const struct {
        std::string start;
        bool itemLog;
    } cases[] = {
        {"\xEF\xBB\xBF" + kHeader, true},
        {"\r\n\"finished_utc\",\"identity\",code,word_list,position,set,word,level,answer,rt_ms\r\n", true},
        {"\xEF\xBB" + kHeader, false},
        {"\r\n\xEF\xBB\xBF" + kHeader, false},
        {"finished_utc,identity,code\r\n", false},
        {"Ana: 100: 100: English 10K 1 1 0 0 0: 0 \r\n" + kHeader, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{4096}}) {
            LogSeen seen;
            const std::string log = c.start + rows;
            for (std::size_t at = 0; at < log.size(); at += chunk)
                seen.reader.feed(std::string_view(log).substr(at, chunk));
            seen.reader.finish();
            EXPECT_EQ(seen.reader.isItemLog(), c.itemLog);
            EXPECT_EQ(seen.responses.size(), c.itemLog ? 1u : 0u);
            if (c.itemLog) {
                EXPECT_EQ(seen.responses[0].finishedUtc, "2026-12-17T09:15:02Z");
            }
        }
    }
    testing::TempDir dir;
    testing::writeBytes(dir.file("q_vox_dat.txt"), "Ana: 100: 100: English 10K 1 1 0 0 0: 0 \r\n");
    for (const std::string& path : {dir.file("q_vox_dat.txt"), std::string("/dev/zero")}) {
        LogSeen seen;
        EXPECT_THROW(readItemLogFile(path, seen.reader), InputError);
        EXPECT_TRUE(seen.responses.empty() && seen.problems.empty());
    }
}

ItemResponse response(const std::string& who, int position, const std::string& word, const std::string& level, bool yes,
                      std::optional<double> rt = std::nullopt) {
    ItemResponse r;
    r.finishedUtc = "2026-12-17T09:15:02Z";
    r.identity = who;
    r.code = 17;
    r.wordList = "English 10K";
    r.position = position;
    r.word = word;
    r.level = level;
    r.yes = yes;
    r.rtMs = rt;
    return r;
}

// Levels come as the test writes them (the digit) or as bands; an item is
// one item whichever way its rows name it. No taker is complete, so no
// correlation; the pseudo-word draws more yes answers than the 7k band: weak.
TEST(ItemStatistics, SummarisesEachItemInBandOrder) {
    ItemStatistics stats;
    stats.add(response("Ana", 1, "l0n001f6", "0", true, 900.0));
    stats.add(response("Ben", 1, "l0n001f6", "pseudo", false, 700.0));
    stats.add(response("Cy", 1, "l0n001f6", "0", false));
    stats.add(response("Ana", 2, "zeal", "5", true, 500.0));
    stats.add(response("Ana", 3, "apple", "1", true, 400.0));
    stats.add(response("Ben", 3, "apple", "6k", true, 600.0));
    stats.add(response("Ben", 4, "kelp", "7k", false, 650.0));
    EXPECT_EQ(itemCsv(stats),
              "word,level,takers,yes,yes_rate,mean_rt_ms,median_rt_ms,item_total_n,item_total_r,weak\r\n"
              "apple,6k,2,2,1.0000,500.0,500.0,0,,\r\n"
              "kelp,7k,1,0,0.0000,650.0,650.0,0,,\r\n"
              "zeal,10k,1,1,1.0000,500.0,500.0,0,,\r\n"
              "l0n001f6,pseudo,3,1,0.3333,800.0,800.0,0,,pseudo-word answered yes more than a real band\r\n");
    EXPECT_TRUE(stats.reliabilities().empty()) << "no taker answered all 120 items";
}

// The level of position p on these forms: 20 items of each level.
std::string levelOf(int position) {
    return std::to_string(position % 6);
}

// Adds a complete test: the first positions as given (1 right), every other
// position right; every sixth position is a pseudo-word.
void addTaker(ItemStatistics& stats, const std::string& who, const std::vector<int>& first) {
    for (int position = 1; position <= 120; ++position) {
        const bool pseudo = position % 6 == 0;
        const bool right = static_cast<std::size_t>(position) > first.size() || first[position - 1] == 1;
        stats.add(response(who, position, "w" + std::to_string(position), levelOf(position), right != pseudo));
    }
}

// Four takers on the first three positions (all else right, base 117):
//   A 1 1 1 (120)   B 1 1 0 (119)   C 0 1 0 (118)   D 0 0 1 (118)
// Item 1 against the rest (119 118 118 118): r = 0.5 / sqrt(1 * 0.75) = 0.577;
// item 2 against (119 118 117 118): r = 0; item 3 against (119 119 118 117):
// r = -0.5 / sqrt(1 * 2.75) = -0.302, a real word with a negative r: weak.
TEST(ItemStatistics, CorrelatesEachItemWithTheRestOfTheTest) {
    ItemStatistics stats;
    addTaker(stats, "A", {1, 1, 1});
    addTaker(stats, "B", {1, 1, 0});
    addTaker(stats, "C", {0, 1, 0});
    addTaker(stats, "D", {0, 0, 1});
    stats.add(response("E", 1, "w1", levelOf(1), false));  // not complete: counted, not correlated
    std::map<std::string, const ItemSummary*> byWord;
    const std::vector<ItemSummary> items = stats.items();
    for (const ItemSummary& item : items) byWord[item.word] = &item;
    EXPECT_EQ(byWord["w1"]->takers, 5);
    EXPECT_EQ(byWord["w1"]->correlationTakers, 4);
    EXPECT_NEAR(*byWord["w1"]->itemTotal, 0.5 / std::sqrt(0.75), 1e-12);
    EXPECT_NEAR(*byWord["w2"]->itemTotal, 0.0, 1e-12);
    EXPECT_NEAR(*byWord["w3"]->itemTotal, -0.5 / std::sqrt(2.75), 1e-12);
    EXPECT_FALSE(byWord["w4"]->itemTotal) << "everyone right: no variation, no correlation";
    EXPECT_EQ(byWord["w1"]->weak, "");
    EXPECT_EQ(byWord["w3"]->weak, "negative item-total correlation");
    const auto forms = stats.reliabilities();
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_FALSE(forms[0].enough);
    EXPECT_EQ(reliabilityText(forms[0]), "form 17 (English 10K): KR-20 too few takers (4)");
}

// Ten takers: five get positions 1-4 right, five wrong, all else right. Then
// p = .5 on four items, sum p q = 1; totals 120 and 116, variance 4:
// KR-20 = 120/119 (1 - 1/4) = 0.7563. Feldt's interval with F(9, 1071):
// F.975 = 2.125532, F.025 = 0.299443, so 1 - 0.243697 F gives 0.4820 to 0.9270.
TEST(ItemStatistics, ComputesKr20WithFeldtsIntervalFromTenTakers) {
    EXPECT_NEAR(fQuantile(0.975, 9, 1071), 2.1255316755883, 1e-9);
    EXPECT_NEAR(fQuantile(0.025, 9, 1071), 0.2994430909616, 1e-9);
    ItemStatistics stats;
    for (int t = 0; t < 10; ++t)
        addTaker(stats, "T" + std::to_string(t), t < 5 ? std::vector<int>{1, 1, 1, 1} : std::vector<int>{0, 0, 0, 0});
    stats.add(response("E", 1, "w1", levelOf(1), true));  // stopped after one answer: not complete
    auto forms = stats.reliabilities();
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].takers, 10);
    EXPECT_NEAR(*forms[0].kr20, 120.0 / 119.0 * 0.75, 1e-12);
    EXPECT_NEAR(*forms[0].low, 0.482013289142335, 1e-8);
    EXPECT_NEAR(*forms[0].high, 0.927026473631216, 1e-8);
    EXPECT_EQ(reliabilityText(forms[0]), "form 17 (English 10K): KR-20 0.7563, 95% CI 0.4820 to 0.9270, from 10 takers");

    // A flagged taker (5 pseudo-words answered yes: many false alarms) is one
    // of eleven; leaving the flagged out brings the form back to ten.
    for (int position = 1; position <= 120; ++position)
        stats.add(response("F", position, "w" + std::to_string(position), levelOf(position),
                           position % 6 != 0 || position <= 30));
    EXPECT_EQ(stats.reliabilities()[0].takers, 11);
    EXPECT_EQ(stats.leftOut(), 0);
    stats.setLeaveOutFlagged(true);
    EXPECT_EQ(stats.leftOut(), 1);
    forms = stats.reliabilities();
    EXPECT_EQ(forms[0].takers, 10);
    EXPECT_NEAR(*forms[0].kr20, 120.0 / 119.0 * 0.75, 1e-12);
    std::map<std::string, std::int64_t> yes;
    for (const ItemSummary& item : stats.items()) yes[item.word] = item.yes;
    EXPECT_EQ(yes["w6"], 0) << "only the flagged taker said yes to this pseudo-word";
}

}  // namespace
}  // namespace qvox::results
