/*
 * ItemTally folds a log's answers, one taker at a time, into whole-number sums per item and per
 * form, so memory grows with distinct items, not rows. add gathers the open taker's answers until
 * a row belongs to someone else, then foldTaker turns them into counts, response times and, for
 * takers who answered all 120 positions once each, the correlation and KR-20 sums. finish folds
 * the last taker and must come before items or reliabilities. itemOf gives each (word, level) a
 * dense index shared by itemKeys_ and itemSums_.
 */
#include "results/fast/item_tally.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string_view>

#include "engine/bands.h"
#include "engine/scoring.h"

namespace qvox::results::fast {
namespace {

// Bands first, pseudo-words last, as the gauges stand (as ItemStatistics).
int bandOrder(int level) {
    // Levels run 0 to 5; level 0 (pseudo-words) sorts as 6, after bands 1 to 5.
    return level == 0 ? 6 : level;
}

std::uint64_t takerHash(std::int32_t code, const std::string& list, const std::string& time,
                        const std::string& identity) {
    // Each part's length goes in too, so that no two keys run together.
    std::uint64_t h = std::hash<std::string_view>{}(list);
    // The length is added after each multiply, so splits such as "ab","c" and "a","bc" feed
    // different values in.
    for (const std::string* part : {&time, &identity})
        h = (h ^ std::hash<std::string_view>{}(*part)) * 0x9E3779B97F4A7C15ull + part->size();
    return (h ^ static_cast<std::uint32_t>(code)) * 0xBF58476D1CE4E5B9ull;
}

// KR-20 over a form's complete takers, k/(k-1) * (1 - sum p q / variance),
// both divided by n. The variance is n ΣT² - (ΣT)² over n², exact in whole
// numbers before the one division.
std::optional<double> kr20FromSums(std::int64_t n, std::int64_t total, std::int64_t totalSquares,
                                   const std::array<std::int64_t, 120>& right) {
    const auto takers = static_cast<double>(n);
    double sumPq = 0;
    for (const std::int64_t r : right) {
        const double p = static_cast<double>(r) / takers;
        sumPq += p * (1 - p);
    }
    __extension__ using Wide = __int128;  // n ΣT² passes 64 bits from some 25 million takers
    const Wide spread = static_cast<Wide>(n) * totalSquares - static_cast<Wide>(total) * total;
    // A zero spread means every taker had the same total, so the variance is zero and KR-20 has no
    // value.
    if (spread == 0) return std::nullopt;
    // Example: two takers with totals 3 and 5 give ΣT=8 and ΣT²=34, so spread = 2·34 − 64 = 4 and
    // variance = 4/4 = 1.
    const double variance =
        static_cast<double>(static_cast<long double>(spread) / (static_cast<long double>(n) * n));
    const auto items = static_cast<double>(right.size());
    // With 120 positions the factor is 120/119.
    return items / (items - 1) * (1 - sumPq / variance);
}

}  // namespace

std::int32_t ItemTally::itemOf(const ItemResponse& response, int level) {
    // The slot is (code·120 + position) mod 4096, so code 3, position 7 uses slot 367; another
    // pair that maps there simply overwrites it.
    Recent& recent =
        recent_[static_cast<std::size_t>(response.code * 120 + response.position) % recent_.size()];
    if (recent.code == response.code && recent.position == response.position) {
        const auto& [knownLevel, word] = itemKeys_[static_cast<std::size_t>(recent.item)];
        // A hit needs the same level and word too; anything else falls through to the hashed
        // look-up below.
        if (knownLevel == level && word == response.word) return recent.item;
    }
    // The key is the word followed by the level digit: "cat" at level 2 becomes "cat2".
    keyText_.assign(response.word).push_back(static_cast<char>('0' + level));
    auto found = itemIndex_.find(keyText_);
    if (found == itemIndex_.end()) {
        // A new item takes the next index, and itemKeys_ and itemSums_ grow together, so that
        // index is valid in both.
        found = itemIndex_.emplace(keyText_, static_cast<std::int32_t>(itemKeys_.size())).first;
        itemKeys_.emplace_back(level, response.word);
        itemSums_.emplace_back();
    }
    recent = Recent{response.code, response.position, found->second};
    return found->second;
}

bool ItemTally::sameTaker(const ItemResponse& response) const {
    if (!open_ || response.code != code_) return false;
    // Texts that are those of the row before are the open taker's: that row
    // either opened it or was found to be of it.
    if ((response.changedTexts & (kTextFinished | kTextIdentity | kTextWordList)) == 0) return true;
    // A row that changed any of these texts must match all three to stay with the open taker.
    return response.finishedUtc == finishedUtc_ && response.identity == identity_ && response.wordList == wordList_;
}

void ItemTally::add(const ItemResponse& response) {
    if (!sameTaker(response)) {
        foldTaker();
        // The new taker's hash joins folded_ as it opens; if it is already there, these rows come
        // back after another taker's, and the figures can no longer match ItemStatistics.
        if (!folded_.insert(takerHash(response.code, response.wordList, response.finishedUtc, response.identity))
                 .second)
            splitTaker_ = true;
        open_ = true;
        code_ = response.code;
        wordList_ = response.wordList;
        finishedUtc_ = response.finishedUtc;
        identity_ = response.identity;
    }
    const int level = levelIndex(response.level).value_or(0);  // the reader takes known levels only
    answers_.push_back(Answer{itemOf(response, level), static_cast<std::int16_t>(response.position), response.yes,
                              response.rtMs.has_value(), response.rtMs.value_or(0)});
    // The yes counts per level are scored when the taker is folded, to find flags.
    if (response.yes) ++yes_[static_cast<std::size_t>(level)];
}

void ItemTally::finish() {
    foldTaker();
}

void ItemTally::foldTaker() {
    if (!open_) return;
    open_ = false;
    ++takers_;
    // A taker is counted unless flagged takers are left out and scoreCounts finds flags; yes_ is
    // reset either way.
    const bool counted = !leaveOutFlagged_ || scoreCounts(yes_).flags == 0;
    yes_ = {};
    if (!counted) {
        ++leftOut_;
        answers_.clear();
        return;
    }
    // Complete: all 120 positions, each once.
    for (const Answer& a : answers_)
        if (a.timed) times_.prefetch(static_cast<std::uint32_t>(a.item), a.rtMs);
    bool complete = answers_.size() == kPositions;
    std::array<bool, kPositions> seen{};
    int total = 0;
    for (const Answer& a : answers_) {
        ItemSums& item = itemSums_[static_cast<std::size_t>(a.item)];
        ++item.takers;
        if (a.yes) ++item.yes;
        if (a.timed) times_.add(static_cast<std::uint32_t>(a.item), a.rtMs);
        bool& slot = seen[static_cast<std::size_t>(a.position - 1)];
        // A repeated position makes the taker incomplete. With exactly 120 answers and none
        // repeated, every position from 1 to 120 is present.
        complete = complete && !slot;
        slot = true;
        // The score x is 1 for "yes" to a real word (level not 0) or "no" to a pseudo-word (level
        // 0), else 0.
        total += a.yes == (itemKeys_[static_cast<std::size_t>(a.item)].first != 0) ? 1 : 0;
    }
    if (complete) {
        FormSums& form = forms_[{code_, wordList_}];
        ++form.takers;
        form.total += total;
        form.totalSquares += static_cast<std::int64_t>(total) * total;
        for (const Answer& a : answers_) {
            const int x = a.yes == (itemKeys_[static_cast<std::size_t>(a.item)].first != 0) ? 1 : 0;
            // y is the rest of the total, without this item, so the correlation leaves the item's
            // own score out.
            const int y = total - x;
            ItemSums& item = itemSums_[static_cast<std::size_t>(a.item)];
            ++item.n;
            item.x += x;
            item.y += y;
            item.yy += static_cast<std::int64_t>(y) * y;
            item.xy += x * y;
            form.right[static_cast<std::size_t>(a.position - 1)] += x;
        }
    }
    answers_.clear();
}

std::vector<ItemSummary> ItemTally::items() const {
    // Response times by item, in ascending order: the order ItemStatistics
    // sums them in, so that the means come out to the same bit.
    // Placed by item first (counting), then each item's few hundred sorted.
    struct Time {
        std::uint32_t item;
        double ms;
        std::int64_t count;
    };
    // This is a counting sort. Counts go into starts[item + 1] and the prefix sums make them
    // offsets: counts 2 and 3 for items 0 and 1 give starts 0, 2, 5.
    std::vector<std::size_t> starts(itemKeys_.size() + 1, 0);
    times_.forEach([&starts](std::uint32_t item, double, std::int64_t) { ++starts[item + 1]; });
    for (std::size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
    std::vector<Time> times(times_.size());
    std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
    times_.forEach([&times, &next](std::uint32_t item, double ms, std::int64_t count) {
        times[next[item]++] = Time{item, ms, count};
    });
    for (std::size_t i = 0; i + 1 < starts.size(); ++i)
        std::sort(times.begin() + static_cast<std::ptrdiff_t>(starts[i]),
                  times.begin() + static_cast<std::ptrdiff_t>(starts[i + 1]),
                  [](const Time& a, const Time& b) { return a.ms < b.ms; });

    std::vector<ItemSummary> summaries(itemKeys_.size());
    auto at = times.begin();
    for (std::size_t i = 0; i < itemKeys_.size(); ++i) {
        ItemSummary& s = summaries[i];
        const ItemSums& sums = itemSums_[i];
        s.word = itemKeys_[i].second;
        s.level = std::string(kBandNames[static_cast<std::size_t>(itemKeys_[i].first)]);
        s.takers = sums.takers;
        s.yes = sums.yes;
        // The times are grouped by ascending item, so one cursor walks through them across all
        // items.
        for (; at != times.end() && at->item == i; ++at) s.responseTimes.add(at->ms, at->count);
        s.correlationTakers = sums.n;
        // x is 0 or 1, so Σx² is Σx.
        s.itemTotal = correlationFromSums(static_cast<double>(sums.n), static_cast<double>(sums.x),
                                          static_cast<double>(sums.y), static_cast<double>(sums.x),
                                          static_cast<double>(sums.yy), static_cast<double>(sums.xy));
    }
    markWeakItems(summaries);

    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < summaries.size(); ++i)
        if (summaries[i].takers > 0) order.push_back(i);
    std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        const int bandA = bandOrder(itemKeys_[a].first), bandB = bandOrder(itemKeys_[b].first);
        // Order by band, pseudo-words last, then by word.
        return bandA != bandB ? bandA < bandB : itemKeys_[a].second < itemKeys_[b].second;
    });
    std::vector<ItemSummary> ordered;
    ordered.reserve(order.size());
    for (const std::size_t i : order) ordered.push_back(std::move(summaries[i]));
    return ordered;
}

std::vector<FormReliability> ItemTally::reliabilities() const {
    std::vector<FormReliability> forms;
    // forms_ is a std::map, so the forms come out ordered by code, then by word list.
    for (const auto& [key, sums] : forms_) {
        FormReliability& form = forms.emplace_back();
        form.code = key.first;
        form.wordList = key.second;
        form.takers = sums.takers;
        // Below kMinReliabilityTakers, no KR-20 or interval is computed.
        form.enough = form.takers >= kMinReliabilityTakers;
        if (form.enough) {
            form.kr20 = kr20FromSums(sums.takers, sums.total, sums.totalSquares, sums.right);
            addFeldtInterval(form);
        }
    }
    return forms;
}

}  // namespace qvox::results::fast
