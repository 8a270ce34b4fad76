/*
 * Collects item-log answers into per-taker answer lists, keyed by code, word list, finish time,
 * identity and test id, and turns them into per-item summaries and per-form KR-20 reliabilities.
 * add stores each (level, word) item once and appends an Answer to its taker. items() and
 * reliabilities() then walk the takers, skipping those counted() excludes, and score an answer
 * right when yes matches a real word. Correlations and KR-20 use only complete takers. Feldt's
 * interval comes from an F quantile found by bisection over the regularized incomplete beta.
 */
#include "results/item_statistics.h"

#include <algorithm>
#include <cmath>

#include "engine/bands.h"
#include "engine/csv.h"
#include "engine/scoring.h"
#include "results/number_text.h"

namespace qvox::results {
namespace {

// Answers per test: complete() requires exactly this many, and the Feldt degrees of freedom use it
// as k.
constexpr int kPositions = 120;

// Bands first, pseudo-words last, as the gauges stand.
int bandOrder(int level) {
    // Level 0 (pseudo-words) sorts as 6, after the bands 1..5, so itemIndex_ iterates bands first;
    // level 3 stays 3.
    return level == 0 ? 6 : level;
}

// The continued fraction of the incomplete beta function (modified Lentz).
double betaFraction(double a, double b, double x) {
    constexpr double kTiny = 1e-300;
    // Lentz start: c is 1 and d comes from the first term; any value below kTiny is replaced so no
    // step divides by zero.
    double c = 1, d = 1 - (a + b) * x / (a + 1);
    if (std::fabs(d) < kTiny) d = kTiny;
    d = 1 / d;
    double h = d;
    for (int m = 1; m <= 10000; ++m) {
        const double m2 = 2.0 * m;
        // Even term m(b-m)x / ((a+2m-1)(a+2m)); the odd term below uses -(a+m)(a+b+m)x.
        double aa = m * (b - m) * x / ((a + m2 - 1) * (a + m2));
        d = 1 + aa * d;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = 1 + aa / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1 / d;
        h *= d * c;
        aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1));
        d = 1 + aa * d;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = 1 + aa / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1 / d;
        const double step = d * c;
        h *= step;
        // Stops once a full step changes h by less than 1e-15 relative; otherwise the h after
        // 10000 rounds is returned.
        if (std::fabs(step - 1) < 1e-15) break;
    }
    return h;
}

// The regularized incomplete beta function I_x(a, b).
double incompleteBeta(double a, double b, double x) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    // x^a (1-x)^b / B(a,b), built from lgamma in logs so large a and b do not overflow.
    const double front =
        std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
    // The fraction converges fast below (a+1)/(a+b+2); above it the symmetry I_x(a,b) = 1 -
    // I_(1-x)(b,a) is used.
    if (x < (a + 1) / (a + b + 2)) return front * betaFraction(a, b, x) / a;
    return 1 - front * betaFraction(b, a, 1 - x) / b;
}

// Expects at least one taker and equal-length vectors of 0/1 scores, one vector per taker.
std::optional<double> kr20(const std::vector<const std::vector<std::int8_t>*>& takers) {
    const auto n = static_cast<double>(takers.size());
    const std::size_t k = takers.front()->size();
    double sumPq = 0;
    for (std::size_t item = 0; item < k; ++item) {
        double right = 0;
        for (const auto* answers : takers) right += (*answers)[item];
        // p is the share right on this position; p(1-p) is its variance.
        const double p = right / n;
        sumPq += p * (1 - p);
    }
    std::vector<double> totals;
    for (const auto* answers : takers) {
        double total = 0;
        for (const std::int8_t score : *answers) total += score;
        totals.push_back(total);
    }
    double mean = 0;
    for (const double total : totals) mean += total;
    mean /= n;
    double variance = 0;
    for (const double total : totals) variance += (total - mean) * (total - mean);
    // Divided by n, like p q; totals 3 and 5 give mean 4 and variance 1.
    variance /= n;
    // All totals equal: undefined instead of dividing by zero.
    if (variance == 0) return std::nullopt;
    const auto items = static_cast<double>(k);
    // Example: k 120, sum p q 20, variance 100 gives 120/119 * 0.8, about 0.807.
    return items / (items - 1) * (1 - sumPq / variance);
}

}  // namespace

std::optional<double> correlationFromSums(double n, double x, double y, double xx, double yy, double xy) {
    // n times the sum of squared deviations; zero, or negative by rounding, means that side does
    // not vary.
    const double sx = n * xx - x * x, sy = n * yy - y * y;
    if (sx <= 0 || sy <= 0) return std::nullopt;
    return (n * xy - x * y) / std::sqrt(sx * sy);
}

void addFeldtInterval(FormReliability& form) {
    if (!form.kr20) return;
    // With 12 takers, d1 is 11 and d2 is 11 * 119 = 1309.
    const double d1 = static_cast<double>(form.takers - 1), d2 = d1 * (kPositions - 1);
    // The upper quantile gives the lower bound, since it multiplies 1 - KR-20.
    form.low = 1 - (1 - *form.kr20) * fQuantile(0.975, d1, d2);
    form.high = 1 - (1 - *form.kr20) * fQuantile(0.025, d1, d2);
}

void markWeakItems(std::vector<ItemSummary>& items) {
    // The weakest real band: the lowest yes rate of a band over all its answers.
    std::array<std::int64_t, 6> answers{}, yes{};
    std::vector<int> levels(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Levels levelIndex does not know count as 0, with the pseudo-words.
        levels[i] = levelIndex(items[i].level).value_or(0);
        answers[static_cast<std::size_t>(levels[i])] += items[i].takers;
        yes[static_cast<std::size_t>(levels[i])] += items[i].yes;
    }
    std::optional<double> weakestBand;
    // Only the real bands 1..5 that got answers; with none, no pseudo-word is marked.
    for (std::size_t level = 1; level < 6; ++level)
        if (answers[level] > 0) {
            const double rate = static_cast<double>(yes[level]) / static_cast<double>(answers[level]);
            if (!weakestBand || rate < *weakestBand) weakestBand = rate;
        }
    for (std::size_t i = 0; i < items.size(); ++i) {
        ItemSummary& item = items[i];
        const auto rate = item.yesRate();
        // Each item gets at most one reason: pseudo-words by their yes rate against the lowest
        // band rate, real words by a defined negative correlation.
        if (levels[i] == 0) {
            if (rate && weakestBand && *rate > *weakestBand) item.weak = "pseudo-word answered yes more than a real band";
        } else if (item.itemTotal && *item.itemTotal < 0) {
            item.weak = "negative item-total correlation";
        }
    }
}

double fQuantile(double p, double d1, double d2) {
    // P(F <= f) = I_x(d1/2, d2/2) with x = d1 f / (d1 f + d2); x by bisection.
    double low = 0, high = 1;
    // x from 0 to 1 maps monotonically to f, and I_x rises with x, so halving finds where the CDF
    // reaches p, within 200 steps or a width of 1e-17.
    for (int step = 0; step < 200 && high - low > 1e-17; ++step) {
        const double mid = (low + high) / 2;
        (incompleteBeta(d1 / 2, d2 / 2, mid) < p ? low : high) = mid;
    }
    const double x = (low + high) / 2;
    // Inverts x = d1 f / (d1 f + d2).
    return d2 * x / (d1 * (1 - x));
}

std::optional<double> ItemSummary::yesRate() const {
    // No answers: undefined rather than 0/0.
    if (takers == 0) return std::nullopt;
    return static_cast<double>(yes) / static_cast<double>(takers);
}

bool ItemStatistics::Taker::complete() const {
    if (answers.size() != kPositions) return false;
    std::array<bool, kPositions> seen{};
    for (const Answer& a : answers) {
        // Positions are taken to run 1..120; a second answer at one position makes the taker
        // incomplete.
        bool& slot = seen[static_cast<std::size_t>(a.position - 1)];
        if (slot) return false;
        slot = true;
    }
    return true;
}

bool ItemStatistics::Taker::flagged() const {
    // The flags come from scoreCounts on the taker's per-level yes counts.
    return scoreCounts(yes).flags != 0;
}

void ItemStatistics::add(const ItemResponse& response) {
    const int level = levelIndex(response.level).value_or(0);  // the reader takes known levels only
    // Keyed by band order so the map iterates in table order; the value, the next itemKeys_ index,
    // is used only when the key is new.
    const auto [at, fresh] = itemIndex_.try_emplace({bandOrder(level), response.word},
                                                    static_cast<std::int32_t>(itemKeys_.size()));
    if (fresh) {
        // itemKeys_ keeps the level itself, which right() and kBandNames take directly.
        itemKeys_.emplace_back(level, response.word);
        itemLevels_.push_back(response.level);
    }
    // The first row of a taker creates it.
    Taker& taker = takers_[TakerKey{response.code, response.wordList, response.finishedUtc, response.identity, response.testId}];
    taker.answers.push_back(
        Answer{at->second, static_cast<std::int16_t>(response.position), response.yes, response.rtMs});
    // Per-level yes counts, which flagged() scores.
    if (response.yes) ++taker.yes[static_cast<std::size_t>(level)];
}

std::int64_t ItemStatistics::leftOut() const {
    std::int64_t n = 0;
    // Depends on leaveOutFlagged_, so the count changes after setLeaveOutFlagged.
    for (const auto& [key, taker] : takers_)
        if (!counted(taker)) ++n;
    return n;
}

std::vector<ItemSummary> ItemStatistics::items() const {
    std::vector<ItemSummary> summaries(itemKeys_.size());
    for (std::size_t i = 0; i < itemKeys_.size(); ++i) {
        summaries[i].word = itemKeys_[i].second;
        // The log may name a level by its digit, as the test writes it, or by
        // its band; the table always names the band.
        summaries[i].level = std::string(kBandNames[static_cast<std::size_t>(itemKeys_[i].first)]);
    }
    std::vector<CorrelationSums> correlations(itemKeys_.size());
    for (const auto& [key, taker] : takers_) {
        if (!counted(taker)) continue;
        for (const Answer& a : taker.answers) {
            ItemSummary& item = summaries[static_cast<std::size_t>(a.item)];
            ++item.takers;
            if (a.yes) ++item.yes;
            // Counts and times include incomplete takers; the correlations below do not.
            if (a.rtMs) item.responseTimes.add(*a.rtMs);
        }
        if (!taker.complete()) continue;
        int total = 0;
        // The taker's number right over all positions.
        for (const Answer& a : taker.answers) total += taker.right(a, itemKeys_[static_cast<std::size_t>(a.item)].first);
        for (const Answer& a : taker.answers) {
            const int right = taker.right(a, itemKeys_[static_cast<std::size_t>(a.item)].first);
            // Item score against the total without it: a total of 90 with the item right adds (1,
            // 89).
            correlations[static_cast<std::size_t>(a.item)].add(right, total - right);
        }
    }
    for (std::size_t i = 0; i < summaries.size(); ++i) {
        summaries[i].correlationTakers = static_cast<std::int64_t>(correlations[i].n);
        // Empty when the item or the rest of the test is constant across these takers.
        summaries[i].itemTotal = correlations[i].r();
    }
    markWeakItems(summaries);
    std::vector<ItemSummary> ordered;
    ordered.reserve(summaries.size());
    // itemIndex_ order gives bands, then words; items with no counted answer are dropped.
    for (const auto& [key, index] : itemIndex_)
        if (summaries[static_cast<std::size_t>(index)].takers > 0)
            ordered.push_back(std::move(summaries[static_cast<std::size_t>(index)]));
    return ordered;
}

std::vector<FormReliability> ItemStatistics::reliabilities() const {
    std::vector<FormReliability> forms;
    // takers_ is sorted by TakerKey, whose first fields are code and list, so each form's takers
    // are adjacent; the inner loop consumes one form.
    auto at = takers_.begin();
    while (at != takers_.end()) {
        const std::int32_t code = std::get<0>(at->first);
        const std::string& list = std::get<1>(at->first);
        std::vector<std::vector<std::int8_t>> complete;
        for (; at != takers_.end() && std::get<0>(at->first) == code && std::get<1>(at->first) == list; ++at) {
            const Taker& taker = at->second;
            if (!counted(taker) || !taker.complete()) continue;
            // Scores are indexed by position, so KR-20's items are positions, not words.
            std::vector<std::int8_t>& right = complete.emplace_back(kPositions);
            for (const Answer& a : taker.answers)
                right[static_cast<std::size_t>(a.position - 1)] =
                    taker.right(a, itemKeys_[static_cast<std::size_t>(a.item)].first);
        }
        // A form without a complete counted taker is skipped; at has already moved past it.
        if (complete.empty()) continue;
        FormReliability form;
        form.code = code;
        form.wordList = list;
        form.takers = static_cast<std::int64_t>(complete.size());
        // Below the threshold kr20, low and high stay empty.
        form.enough = form.takers >= kMinReliabilityTakers;
        if (form.enough) {
            std::vector<const std::vector<std::int8_t>*> pointers;
            // Pointers into complete, which is not resized after this.
            for (const auto& c : complete) pointers.push_back(&c);
            form.kr20 = kr20(pointers);
            addFeldtInterval(form);
        }
        forms.push_back(std::move(form));
    }
    return forms;
}

std::string itemCsv(const ItemStatistics& stats) {
    return itemCsv(stats.items());
}

std::string itemCsv(const std::vector<ItemSummary>& items) {
    std::string out(kItemCsvHeader);
    out.append("\r\n");
    for (const ItemSummary& item : items) {
        csv::appendField(out, item.word);
        out.push_back(',');
        csv::appendField(out, item.level);
        out.append(",").append(std::to_string(item.takers));
        out.append(",").append(std::to_string(item.yes)).push_back(',');
        // Items from items() all have takers above zero, so the rate exists for them.
        appendFixed(out, *item.yesRate(), 4);
        out.push_back(',');
        // An undefined value leaves its cell empty between the commas.
        if (const auto mean = item.responseTimes.mean()) appendFixed(out, *mean, 1);
        out.push_back(',');
        if (const auto median = item.responseTimes.median()) appendFixed(out, *median, 1);
        out.append(",").append(std::to_string(item.correlationTakers)).push_back(',');
        if (item.itemTotal) appendFixed(out, *item.itemTotal, 3);
        out.push_back(',');
        csv::appendField(out, item.weak);
        out.append("\r\n");
    }
    return out;
}

std::string reliabilityText(const FormReliability& form) {
    std::string text = "form " + std::to_string(form.code) + " (" + form.wordList + "): KR-20 ";
    // This form ends without the taker count phrase.
    if (!form.enough) return text + "too few takers (" + std::to_string(form.takers) + ")";
    if (!form.kr20) text.append("undefined (every taker has the same total)");
    else {
        text.append(fixedText(*form.kr20, 4));
        if (form.low && form.high)
            text.append(", 95% CI ").append(fixedText(*form.low, 4)).append(" to ").append(fixedText(*form.high, 4));
        // The comma comes only after a number; the undefined text runs straight into " from".
        text.push_back(',');
    }
    text.append(" from ").append(std::to_string(form.takers)).append(" takers");
    return text;
}

}  // namespace qvox::results
