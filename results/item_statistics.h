// What the item logs say about each item and each test form.
//
//   ItemStatistics stats;
//   stats.add(response);                 // per row of the logs
//   std::string csv = itemCsv(stats);    // one row per item, as --items prints it
//   for (const FormReliability& form : stats.reliabilities()) ...
//
// An item is a word with its level, named by its band ("6k".."10k",
// "pseudo") whether the log gives the digit or the band. Per item: how many answers it got
// (takers), how many were yes, the yes rate, and the mean and median
// response time of the answers that have one.
//
// A taker is one finished test: the rows that share finished_utc, identity,
// code and word list. A form is a code with a word list. KR-20 of a form is
// computed over the takers who have answered all 120 positions exactly once,
// each position scored 1 when the answer was right (yes to a real word, no to
// a pseudo-word), as k/(k-1) * (1 - sum p q / variance of the totals) with the
// variance over the takers (divided by n, like p q). It is reported for every
// form with at least 2 such takers, and is undefined when all of them have
// the same total.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "results/distribution.h"
#include "results/item_log.h"
#include "results/time_counts.h"

namespace qvox::results {

inline constexpr std::string_view kItemCsvHeader = "word,level,takers,yes,yes_rate,mean_rt_ms,median_rt_ms";

struct ItemSummary {
    std::string word;
    std::string level;  // the band
    std::int64_t takers = 0;
    std::int64_t yes = 0;
    Distribution responseTimes;
};

struct FormReliability {
    std::int32_t code = 0;
    std::string wordList;
    std::int64_t takers = 0;  // complete takers, the ones KR-20 is computed over
    std::optional<double> kr20;
};

class ItemStatistics {
public:
    void add(const ItemResponse& response);

    // In the order of the bands (6k..10k, then pseudo-words), then by word.
    std::vector<const ItemSummary*> items() const;
    // Forms with at least 2 complete takers, by code, then word list.
    std::vector<FormReliability> reliabilities() const;

private:
    struct Taker {
        std::vector<std::int8_t> correct = std::vector<std::int8_t>(120, -1);  // -1 unanswered
        bool duplicate = false;
    };
    using TakerKey = std::tuple<std::int32_t, std::string, std::string, std::string>;  // code, list, time, identity

    // A log has a few hundred items and millions of rows: an item is found
    // by hashing, and its times are counted in a flat hash table that
    // becomes the ordered distributions only when the items are asked for.
    struct Item {
        int order = 0;  // the band's place in the table
        mutable ItemSummary summary;
    };
    std::size_t itemIndex(int order, const std::string& word);

    std::deque<Item> items_;
    mutable TimeCounts pendingTimes_;
    std::unordered_map<std::string, std::size_t> itemIndex_;  // the band's place and the word -> items_
    std::string key_;
    // The rows of one test follow each other in a log: the last taker is
    // tried before the map is searched.
    std::map<TakerKey, Taker> takers_;
    struct LastTaker {
        std::map<TakerKey, Taker>::iterator at;
        bool valid = false;
        LastTaker() = default;
        // A copy of the statistics has its own takers: it forgets this one.
        LastTaker(const LastTaker&) {}
        LastTaker& operator=(const LastTaker&) {
            valid = false;
            return *this;
        }
    } lastTaker_;
};

// The items as CSV: the header, then one row per item; rates with 4
// decimals, times with 1, an empty cell where no time was logged.
std::string itemCsv(const ItemStatistics& stats);

// "form 17 (English 10K): KR-20 0.8123 from 12 takers" or "... KR-20
// undefined (every taker has the same total) from 2 takers".
std::string reliabilityText(const FormReliability& form);

}  // namespace qvox::results
