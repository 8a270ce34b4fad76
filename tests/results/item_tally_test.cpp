// ItemTally folds takers into sums as their rows pass; ItemStatistics keeps
// every answer. On the same rows they must print the same table and the same
// reliabilities, to the last digit; and --items must too, whichever it uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/bands.h"
#include "results/item_statistics.h"
#include "results/file_input.h"
#include "results/band_times.h"
#include "results/fast/item_tally.h"
#include "results/fast/response_relay.h"
#include "results/reliability.h"
#include "tests/support/bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/work_dir.h"

namespace qvox::results {

using namespace fast;
namespace {

// A class on two forms: takers of every kind the statistics treat apart.
// Form 17 has enough takers for KR-20, form 4 too few; some takers stop
// early, one answers a position twice, some say yes to every pseudo-word
// (flagged), times have a decimal, some answers have none.
std::vector<ItemResponse> classLog(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<ItemResponse> rows;
    for (int taker = 0; taker < 40; ++taker) {
        const bool smallForm = taker % 7 == 3;
        const int ability = static_cast<int>(random() % 100);
        int answered = 120;
        if (taker % 9 == 5) answered = 57;
        for (int position = 1; position <= answered; ++position) {
            ItemResponse r;
            r.finishedUtc = "2026-12-0" + std::to_string(1 + taker % 3) + "T10:00:" + std::to_string(10 + taker) + "Z";
            r.identity = "taker " + std::to_string(taker % 30);  // ten names come twice, at other times
            r.code = smallForm ? 4 : 17;
            r.wordList = "English 10K";
            // taker 11 answers position 2 twice and never 3: not complete.
            r.position = taker == 11 && position == 3 ? 2 : position;
            r.set = std::to_string((position - 1) / 6 + 1);
            const int level = position % 6;
            // Items shared by both forms, and words of their own.
            char word[8];
            std::snprintf(word, sizeof word, "%c%d", smallForm && position % 4 == 0 ? 's' : 'w', position);
            r.word = word;
            // The test writes the digit; some logs name the band.
            if (taker % 2 == 0) r.level = std::to_string(level);
            else r.level = kBandNames[static_cast<std::size_t>(level)];
            const bool flagged = taker % 8 == 6;
            const bool knows = static_cast<int>(random() % 100) < ability + 10 * (5 - level);
            r.yes = level == 0 ? (flagged || random() % 10 == 0) : knows;
            if (random() % 13 != 0) r.rtMs = 300 + static_cast<double>(random() % 20000) / 10.0;
            rows.push_back(r);
        }
    }
    return rows;
}

std::vector<std::string> reliabilityTexts(const std::vector<FormReliability>& forms) {
    std::vector<std::string> texts;
    for (const FormReliability& form : forms) texts.push_back(reliabilityText(form));
    return texts;
}

TEST(ItemTally, GivesTheFiguresOfItemStatisticsToTheLastDigit) {
    for (const unsigned seed : {1u, 2u, 3u})
        for (const bool leaveOut : {false, true}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + (leaveOut ? ", flagged left out" : ""));
            const std::vector<ItemResponse> rows = classLog(seed);
            ItemStatistics stats;
            ItemTally tally(leaveOut);
            for (const ItemResponse& r : rows) {
                stats.add(r);
                tally.add(r);
            }
            tally.finish();
            stats.setLeaveOutFlagged(leaveOut);
            EXPECT_FALSE(tally.splitTaker());
            EXPECT_EQ(itemCsv(tally.items()), itemCsv(stats));
            const auto forms = reliabilityTexts(tally.reliabilities());
            EXPECT_EQ(forms, reliabilityTexts(stats.reliabilities()));
            ASSERT_EQ(forms.size(), 2u);
            EXPECT_NE(forms[1].find("95% CI"), std::string::npos) << forms[1];
            EXPECT_EQ(tally.takers(), stats.takers());
            EXPECT_EQ(tally.leftOut(), stats.leftOut());
            EXPECT_EQ(tally.leftOut() > 0, leaveOut);
        }
}

// A taker whose rows come back after another's cannot be folded as it
// goes; the tally says so rather than give other figures.
TEST(ItemTally, NoticesATakerWhoseRowsLieApart) {
    std::vector<ItemResponse> rows = classLog(4);
    ItemTally together(false);
    for (const ItemResponse& r : rows) together.add(r);
    together.finish();
    EXPECT_FALSE(together.splitTaker());

    ItemTally apart(false);
    std::rotate(rows.begin(), rows.begin() + 60, rows.end());  // the first taker's first half goes last
    for (const ItemResponse& r : rows) apart.add(r);
    apart.finish();
    EXPECT_TRUE(apart.splitTaker());
}

}  // namespace
}  // namespace qvox::results

namespace qvox::testing {
namespace {

std::string logText(const std::vector<results::ItemResponse>& rows) {
    std::string text = "finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms\r\n";
    for (const results::ItemResponse& r : rows) {
        for (const std::string& field : {r.finishedUtc, r.identity, std::to_string(r.code), r.wordList,
                                         std::to_string(r.position), r.set, r.word, r.level,
                                         std::string(r.yes ? "yes" : "no")})
            text.append(field).push_back(',');
        if (r.rtMs) {
            const std::string ms = std::to_string(*r.rtMs);
            text += ms.substr(0, ms.find('.') + 2);
        }
        text += "\r\n";
    }
    return text;
}

// The program's table for a log whose takers are together and for one where
// a taker's rows lie apart (and so are one taker of 120 + 60 answers, not
// complete): each is what the statistics that keep every answer give.
TEST(ItemsCommand, PrintsTheStatisticsOfEveryAnswerHoweverTheRowsLie) {
    TempDir dir;
    std::vector<results::ItemResponse> rows = results::classLog(5);
    const std::vector<results::ItemResponse> repeated(rows.begin(), rows.begin() + 60);
    for (const bool apart : {false, true}) {
        SCOPED_TRACE(apart ? "apart" : "together");
        std::vector<results::ItemResponse> log = rows;
        if (apart) log.insert(log.end(), repeated.begin(), repeated.end());
        writeBytes(dir.file("q_vox_items.csv"), logText(log));
        // What was written, read back as the program reads it.
        results::ItemStatistics expected;
        results::ReliabilityTally reliability, reliabilityUnflagged({.leaveOutFlagged = true});
        results::BandTimes times;
        results::ItemLogReader reader(
            [&](const results::ItemResponse& r) {
                expected.add(r);
                reliability.add(r);
                reliabilityUnflagged.add(r);
                if (r.rtMs) times.add(results::levelIndex(r.level).value_or(0), *r.rtMs);
            },
            [](const results::Problem&) {});
        reader.feed(readBytes(dir.file("q_vox_items.csv")));
        reader.finish();
        for (const bool leaveOut : {false, true}) {
            std::vector<std::string> args = {"--items", "q_vox_items.csv"};
            if (leaveOut) args.push_back("--leave-out-flagged");
            const ProgramRun run = runResults(args, dir.path().string());
            expected.setLeaveOutFlagged(leaveOut);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.out, results::itemCsv(expected));
            std::string err;
            for (const results::FormReliability& form : expected.reliabilities())
                err += results::reliabilityText(form) + "\n";
            err += results::reliabilityLines((leaveOut ? reliabilityUnflagged : reliability).forms());
            err += results::bandTimesLine(times.bands()) + "\n";
            if (leaveOut)
                err += "flagged takers left out: " + std::to_string(expected.leftOut()) + " of " +
                       std::to_string(expected.takers()) + "\n";
            EXPECT_EQ(run.err, err);
        }
    }
}

// Rows read on one thread and counted on another arrive whole and in order,
// across the batches they travel in, with changedTexts never hiding a
// change; a failure on either side stops both and comes out.
TEST(ResponseRelay, HandsOverEveryRowInOrderWithItsTexts) {
    std::vector<results::ItemResponse> rows;
    for (unsigned seed = 1; rows.size() < 30000; ++seed) {
        const std::vector<results::ItemResponse> more = results::classLog(seed);
        rows.insert(rows.end(), more.begin(), more.end());
    }
    const std::string bytes = logText(rows);
    std::vector<results::ItemResponse> direct, relayed;
    results::ItemLogReader reader([&direct](const results::ItemResponse& r) { direct.push_back(r); },
                                  [](const results::Problem&) {});
    reader.feed(bytes);
    reader.finish();
    results::fast::relayResponses(
        [&bytes](const results::ResponseHandler& push) {
            results::ItemLogReader reader(push, [](const results::Problem&) {});
            for (std::size_t at = 0; at < bytes.size(); at += 4096) reader.feed(std::string_view(bytes).substr(at, 4096));
            reader.finish();
        },
        [&relayed](const results::ItemResponse& r) {
            if (!relayed.empty()) {
                const results::ItemResponse& before = relayed.back();
                if (!(r.changedTexts & results::kTextFinished)) { EXPECT_EQ(r.finishedUtc, before.finishedUtc); }
                if (!(r.changedTexts & results::kTextIdentity)) { EXPECT_EQ(r.identity, before.identity); }
                if (!(r.changedTexts & results::kTextWordList)) { EXPECT_EQ(r.wordList, before.wordList); }
                if (!(r.changedTexts & results::kTextSet)) { EXPECT_EQ(r.set, before.set); }
                if (!(r.changedTexts & results::kTextLevel)) { EXPECT_EQ(r.level, before.level); }
            }
            relayed.push_back(r);
        });
    ASSERT_EQ(relayed.size(), direct.size());
    ASSERT_EQ(direct.size(), rows.size());
    for (std::size_t i = 0; i < direct.size(); ++i) {
        const results::ItemResponse &a = direct[i], &b = relayed[i];
        ASSERT_TRUE(a.line == b.line && a.finishedUtc == b.finishedUtc && a.identity == b.identity && a.code == b.code &&
                    a.wordList == b.wordList && a.position == b.position && a.set == b.set && a.word == b.word &&
                    a.level == b.level && a.yes == b.yes && a.rtMs == b.rtMs)
            << "row " << i;
    }
}

TEST(ResponseRelay, AFailureOnEitherSideStopsBothAndComesOut) {
    results::ItemResponse row;
    row.word = "w";
    std::size_t consumed = 0;
    EXPECT_THROW(results::fast::relayResponses(
                     [&row](const results::ResponseHandler& push) {
                         for (int i = 0; i < 20000; ++i) push(row);
                         throw results::InputError("log.csv", "read failed");
                     },
                     [&consumed](const results::ItemResponse&) { ++consumed; }),
                 results::InputError);
    EXPECT_EQ(consumed, 20000u);  // every row handed over before the failure

    std::size_t pushed = 0;
    EXPECT_THROW(results::fast::relayResponses(
                     [&](const results::ResponseHandler& push) {
                         for (; pushed < 100000000; ++pushed) push(row);
                     },
                     [](const results::ItemResponse& r) {
                         if (r.word == "w") throw std::runtime_error("counting failed");
                     }),
                 std::runtime_error);
    EXPECT_LT(pushed, 100000u);  // the reading stopped, within the batches that may wait
}

}  // namespace
}  // namespace qvox::testing
