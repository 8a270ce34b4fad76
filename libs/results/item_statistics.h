// What the item logs say about each item and each test form.
//
//   ItemStatistics stats;
//   stats.add(response);                 // per row of the logs
//   stats.setLeaveOutFlagged(true);      // optional, before asking
//   std::string csv = itemCsv(stats);    // one row per item, as --items prints it
//   for (const FormReliability& form : stats.reliabilities()) ...
//
// An item is a word with its level, named by its band ("6k".."10k",
// "pseudo") whether the log gives the digit or the band. Per item: how many answers it got
// (takers), how many were yes, the yes rate, and the mean and median
// response time of the answers that have one.
//
// A taker is one finished test: the rows that share finished_utc, identity,
// code, word list and test id (logs with test ids keep two tests of one
// name in one second apart). A taker is complete when all 120 positions were
// answered exactly once, each position scored 1 when the answer was right
// (yes to a real word, no to a pseudo-word).
//
// Leaving out flagged takers drops, from every figure, the takers whose yes
// counts carry a scoring flag (over 20, many false alarms, no
// discrimination; see engine/scoring.h): the same takers the class table
// flags.
//
// Item analysis, over the complete takers: the corrected item-total
// correlation of each item, the point-biserial (Pearson) correlation between
// the item's score and the taker's total without that item; undefined when
// either side does not vary. An item is weak when it is a pseudo-word
// answered yes more often than the weakest real band is on average (it
// draws more yes answers than real words do), or a real word whose
// correlation is negative (those who know more words answer it worse).
//
// KR-20 of a form (a code with a word list) is computed over its complete
// takers, k/(k-1) * (1 - sum p q / variance of the totals), the variance
// divided by n like p q, once a form has kMinReliabilityTakers of them;
// undefined when all have the same total. Its 95 % interval is Feldt's
// (1965): (1 - rho) / (1 - KR-20), rho the form's true reliability, follows
// F with n - 1 and (n - 1)(k - 1) degrees of freedom, so rho lies between
// 1 - (1 - KR-20) F(0.975) and 1 - (1 - KR-20) F(0.025).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "results/distribution.h"
#include "results/item_log.h"

namespace qvox::results {

inline constexpr std::string_view kItemCsvHeader =
    "word,level,takers,yes,yes_rate,mean_rt_ms,median_rt_ms,item_total_n,item_total_r,weak";
inline constexpr std::int64_t kMinReliabilityTakers = 10;

struct ItemSummary {
    std::string word;
    std::string level;  // the band
    std::int64_t takers = 0;
    std::int64_t yes = 0;
    Distribution responseTimes;
    std::int64_t correlationTakers = 0;  // the complete takers the correlation is over
    std::optional<double> itemTotal;     // corrected item-total correlation
    std::string weak;                    // why the item is weak; empty when it is not

    std::optional<double> yesRate() const;
};

struct FormReliability {
    std::int32_t code = 0;
    std::string wordList;
    std::int64_t takers = 0;  // complete takers, the ones KR-20 is computed over
    bool enough = false;      // at least kMinReliabilityTakers: KR-20 was computed
    std::optional<double> kr20;
    std::optional<double> low, high;  // Feldt's 95 % interval
};

class ItemStatistics {
public:
    void add(const ItemResponse& response);
    void setLeaveOutFlagged(bool leaveOut) noexcept { leaveOutFlagged_ = leaveOut; }

    // In the order of the bands (6k..10k, then pseudo-words), then by word.
    std::vector<ItemSummary> items() const;
    // Every form with at least one complete taker, by code, then word list.
    std::vector<FormReliability> reliabilities() const;
    // Takers (tests) in the logs, and how many of them the switch leaves out.
    std::int64_t takers() const noexcept { return static_cast<std::int64_t>(takers_.size()); }
    std::int64_t leftOut() const;

private:
    struct Answer {
        std::int32_t item = 0;  // index into itemKeys_
        std::int16_t position = 0;
        bool yes = false;
        std::optional<double> rtMs;
    };
    struct Taker {
        std::vector<Answer> answers;
        std::array<std::int64_t, 6> yes{};  // per level
        bool complete() const;
        bool flagged() const;
        std::int8_t right(const Answer& a, int level) const { return a.yes == (level != 0) ? 1 : 0; }
    };
    // code, list, time, identity, test id
    using TakerKey = std::tuple<std::int32_t, std::string, std::string, std::string, std::string>;
    bool counted(const Taker& taker) const { return !leaveOutFlagged_ || !taker.flagged(); }

    std::map<std::pair<int, std::string>, std::int32_t> itemIndex_;  // (band order, word)
    std::vector<std::pair<int, std::string>> itemKeys_;              // (level, word)
    std::vector<std::string> itemLevels_;                            // as the first row named it
    std::map<TakerKey, Taker> takers_;
    bool leaveOutFlagged_ = false;
};

// The items as CSV: the header, then one row per item; rates with 4
// decimals, times with 1, correlations with 3, an empty cell where a value
// is undefined.
std::string itemCsv(const ItemStatistics& stats);
std::string itemCsv(const std::vector<ItemSummary>& items);

// The weak marks of items whose counts and correlations are set: the same
// for ItemStatistics and ItemTally (results/fast/item_tally.h).
void markWeakItems(std::vector<ItemSummary>& items);

// The Pearson correlation from its sums (n, Σx, Σy, Σx², Σy², Σxy);
// undefined when either side does not vary.
std::optional<double> correlationFromSums(double n, double x, double y, double xx, double yy, double xy);

// Those sums, kept while the pairs go by.
struct CorrelationSums {
    double n = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0;
    void add(double a, double b) {
        n += 1;
        x += a;
        y += b;
        xx += a * a;
        yy += b * b;
        xy += a * b;
    }
    std::optional<double> r() const { return correlationFromSums(n, x, y, xx, yy, xy); }
};

// Feldt's 95 % interval of a form whose KR-20 is set.
void addFeldtInterval(FormReliability& form);

// "form 17 (English 10K): KR-20 0.8123, 95% CI 0.7512 to 0.8701, from 12
// takers", "... KR-20 undefined (every taker has the same total) from 12
// takers" or "... KR-20 too few takers (3)".
std::string reliabilityText(const FormReliability& form);

// The p-quantile of the F distribution with d1 and d2 degrees of freedom.
double fQuantile(double p, double d1, double d2);

}  // namespace qvox::results
