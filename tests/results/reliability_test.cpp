// The reliability of the reported scores against a worked example whose
// figures were computed apart from this code (Python's statistics module:
// pvariance for KR-20, correlation for the split halves and item
// correlations), from the same twelve generated tests.
#include "results/reliability.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/number_text.h"

namespace qvox::results {
namespace {

// Position p shows an item of level (p - 1) % 6; taker t answers yes by a
// fixed rule that gives abler takers more yes to real words and, on
// pseudo-words, more false alarms.
bool yesOf(int p, int t) {
    // v is a fixed value from 0 to 99 taken from position and taker. On a real word the yes
    // threshold rises by 5 per taker and by 2 per level below 5: taker 3 at level 1 says yes when
    // v < 30 + 15 + 8 = 53. On a pseudo-word the threshold is 10 + 2t.
    const int level = (p - 1) % 6;
    const int v = (p * 37 + t * 101 + p * t * 7) % 100;
    return level != 0 ? v < 30 + 5 * t + 2 * (5 - level) : v < 10 + 2 * t;
}

// Position 1 is a level-0 pseudo-word, and the levels cycle every six positions; code is 5 unless
// given.
std::vector<ItemResponse> testRows(int t, const std::string& who, const std::string& id, int code = 5) {
    std::vector<ItemResponse> rows;
    for (int p = 1; p <= 120; ++p) {
        ItemResponse r;
        r.finishedUtc = "2026-12-17T09:00:00Z";  // every test in the same second
        r.identity = who;
        r.code = code;
        r.wordList = "English 10K";
        r.position = p;
        r.word = std::string("w").append(std::to_string(p));
        r.level = std::to_string((p - 1) % 6);
        r.yes = yesOf(p, t);
        // With name and second shared, only this id tells the tests apart.
        r.testId = id;
        r.rtMs = 100.0 * p;
        rows.push_back(r);
    }
    return rows;
}

// "undefined" stands for an absent figure, so the expectations can name it as text.
std::string text(const std::optional<double>& v) {
    return v ? fixedText(*v, 4) : "undefined";
}

FormFigures workedExample(ReliabilityOptions options = {}) {
    ReliabilityTally tally(options);
    for (int t = 0; t < 12; ++t)
        for (const ItemResponse& r : testRows(t, "Sam", "id" + std::to_string(t))) tally.add(r);
    // The tally is read only after endOfFile has been called.
    tally.endOfFile();
    const auto forms = tally.forms();
    EXPECT_EQ(forms.size(), 1u);
    // An empty FormFigures lets the checks fail without indexing past an empty list.
    return forms.empty() ? FormFigures{} : forms[0];
}

TEST(Reliability, SplitHalvesAndKr20OfTheWorkedExample) {
    const FormFigures f = workedExample();
    EXPECT_EQ(f.takers, 12) << "one name, one second: twelve tests by their ids";
    EXPECT_EQ(text(f.all.kr20), "0.9114");
    EXPECT_EQ(text(f.realWords.kr20), "0.9539");
    EXPECT_EQ(text(f.pseudoWords.kr20), "0.8814");
    EXPECT_EQ(f.realWords.items, 100);
    EXPECT_EQ(f.pseudoWords.items, 20);
    const struct {
        const char* score;
        std::int64_t n;
        const char* r;
        const char* spearmanBrown;
    } halves[] = {
        {"h", 12, "0.9843", "0.9921"},         {"h_minus_f", 12, "0.6143", "0.7611"},
        {"cfg", 11, "0.8309", "0.9076"},       {"delta_m", 11, "-0.1266", "-0.2898"},
        {"isdt", 11, "-0.1372", "-0.3179"},    {"correct_av", 12, "0.6143", "0.7611"},
    };
    for (std::size_t s = 0; s < kSplitHalfScoreCount; ++s) {
        SCOPED_TRACE(halves[s].score);
        // Rows of halves must follow kSplitHalfScores order, which this ASSERT confirms.
        ASSERT_EQ(kSplitHalfScores[s], halves[s].score);
        EXPECT_EQ(f.splitHalf[s].n, halves[s].n) << "a half without the score leaves its test out";
        EXPECT_EQ(text(f.splitHalf[s].r), halves[s].r);
        EXPECT_EQ(text(f.splitHalf[s].spearmanBrown), halves[s].spearmanBrown);
    }
    ASSERT_EQ(f.items.size(), 120u);
    const struct {
        int position;
        const char* share;
        const char* itemTotal;
        const char* falseAlarms;
        const char* withF;
    } items[] = {
        {1, "0.6667", "-0.8065", "0.3333", "0.6286"},
        {2, "0.6667", "0.3676", "undefined", "undefined"},
        {7, "0.5000", "-0.2095", "0.5000", "0.1997"},
    };
    for (const auto& item : items) {
        // Items are held in position order, so position p is at index p - 1.
        const FormItem& got = f.items[static_cast<std::size_t>(item.position - 1)];
        SCOPED_TRACE(item.position);
        EXPECT_EQ(text(got.shareRight), item.share);
        EXPECT_EQ(text(got.itemTotal), item.itemTotal);
        EXPECT_EQ(text(got.falseAlarmRate), item.falseAlarms);
        EXPECT_EQ(text(got.withF), item.withF);
    }
    // Level 0 is shown as "pseudo" and level 1 as "6k".
    EXPECT_EQ(f.items[0].level, "pseudo");
    EXPECT_EQ(f.items[1].level, "6k");
}

TEST(Reliability, TheTableIsOneFigureARowAndFewTakersGiveOnlyN) {
    const std::string csv = reliabilityCsv({workedExample()});
    // rfind with start 0 checks that the table begins with the header.
    EXPECT_EQ(csv.rfind("code,word_list,statistic,score,position,word,level,n,value\r\n", 0), 0u);
    for (const char* row : {"5,English 10K,kr20,total,,,,12,0.9114\r\n", "5,English 10K,kr20,real_words,,,,12,0.9539\r\n",
                            "5,English 10K,spearman_brown,cfg,,,,11,0.9076\r\n",
                            "5,English 10K,item_total_r,,2,w2,6k,12,0.3676\r\n",
                            "5,English 10K,pseudo_r_with_f,,7,w7,pseudo,12,0.1997\r\n"})
        EXPECT_NE(csv.find(row), std::string::npos) << row;

    ReliabilityTally few;
    for (int t = 0; t < 3; ++t)
        for (const ItemResponse& r : testRows(t, "Sam", "id" + std::to_string(t), 9)) few.add(r);
    const std::string small = reliabilityCsv(few.forms());
    // With three takers the kr20 row keeps n = 3 but leaves the value empty.
    EXPECT_NE(small.find("9,English 10K,kr20,total,,,,3,\r\n"), std::string::npos) << small;
    EXPECT_NE(reliabilityLines(few.forms()).find("too few takers (3)"), std::string::npos);
}

// A name's later tests in the same log are retakes; in the next log the
// name starts afresh. Without ids, rows of one name and second merge.
TEST(Reliability, FirstAttemptsAndTestsWithoutIds) {
    ReliabilityTally tally({.firstAttemptsOnly = true});
    for (const char* log : {"a", "b"}) {
        for (int t = 0; t < 12; ++t)
            for (const ItemResponse& r : testRows(t, t < 10 ? std::string("P").append(std::to_string(t)) : " p0 ", std::string(log).append(std::to_string(t))))
                tally.add(r);
        tally.endOfFile();
    }
    const auto forms = tally.forms();
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].takers, 20) << "\" p0 \" is P0's retake in each log";
    EXPECT_EQ(tally.retakesLeftOut(), 4);

    ReliabilityTally merged;
    for (int t = 0; t < 2; ++t)
        for (const ItemResponse& r : testRows(t, "Sam", "")) merged.add(r);
    merged.endOfFile();
    EXPECT_EQ(merged.forms()[0].takers, 0) << "positions answered twice: no complete test";
}

}  // namespace
}  // namespace qvox::results
