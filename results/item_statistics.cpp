/*
 * Turns item-log rows into two maps. One holds per-item summaries keyed by band order and word;
 * the other holds per-taker answer vectors keyed by code, word list, finish time and identity. add
 * is the only writer. items and reliabilities read the maps afterwards, and itemCsv and
 * reliabilityText format what they return.
 */
#include "results/item_statistics.h"

#include <algorithm>

#include "engine/bands.h"
#include "engine/csv.h"
#include "results/number_text.h"

namespace qvox::results {
namespace {

// Bands first, pseudo-words last, as the gauges stand.
int bandOrder(int level) {
    // Level 0 becomes 6, so pseudo-words follow every other level. A level that could not be read
    // arrives as -1 and sorts before all bands.
    return level == 0 ? 6 : level;
}

// Needs at least one taker, and every answer vector must have the same length. p is each item's
// share of right answers, and the variance of the takers' totals is divided by n. Example: totals
// 2 and 4 give a mean of 3 and a variance of 1.
std::optional<double> kr20(const std::vector<const std::vector<std::int8_t>*>& takers) {
    const auto n = static_cast<double>(takers.size());
    const std::size_t k = takers.front()->size();
    double sumPq = 0;
    for (std::size_t item = 0; item < k; ++item) {
        double right = 0;
        for (const auto* answers : takers) right += (*answers)[item];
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
    variance /= n;
    // When every total is equal the ratio has no value, so nullopt is returned instead of dividing
    // by zero.
    if (variance == 0) return std::nullopt;
    const auto items = static_cast<double>(k);
    return items / (items - 1) * (1 - sumPq / variance);
}

}  // namespace

void ItemStatistics::add(const ItemResponse& response) {
    const int level = levelIndex(response.level).value_or(-1);
    // The first row for an item creates it with zero takers, which is why the word and level are
    // set only once.
    ItemSummary& item = items_[{bandOrder(level), response.word}];
    if (item.takers == 0) {
        item.word = response.word;
        // The log may name a level by its digit, as the test writes it, or by
        // its band; the table always names the band.
        item.level = level >= 0 ? std::string(kBandNames[static_cast<std::size_t>(level)]) : response.level;
    }
    ++item.takers;
    if (response.yes) ++item.yes;
    if (response.rtMs) item.responseTimes.add(*response.rtMs);

    Taker& taker = takers_[TakerKey{response.code, response.wordList, response.finishedUtc, response.identity}];
    std::int8_t& slot = taker.correct[static_cast<std::size_t>(response.position - 1)];
    // A second answer at the same position marks the whole taker as duplicate, and that keeps the
    // taker out of KR-20.
    if (slot != -1) taker.duplicate = true;
    // An answer is right when it is yes to any level other than 0, or no to level 0. A level that
    // could not be read therefore counts as a real word.
    slot = static_cast<std::int8_t>(response.yes == (level != 0) ? 1 : 0);
}

std::vector<const ItemSummary*> ItemStatistics::items() const {
    std::vector<const ItemSummary*> list;
    list.reserve(items_.size());
    for (const auto& [key, item] : items_) list.push_back(&item);
    return list;
}

std::vector<FormReliability> ItemStatistics::reliabilities() const {
    std::vector<FormReliability> forms;
    auto at = takers_.begin();
    while (at != takers_.end()) {
        const std::int32_t code = std::get<0>(at->first);
        const std::string& list = std::get<1>(at->first);
        std::vector<const std::vector<std::int8_t>*> complete;
        // takers_ is ordered by its key tuple, so all takers of one code and list sit next to each
        // other, and this loop consumes exactly that run.
        for (; at != takers_.end() && std::get<0>(at->first) == code && std::get<1>(at->first) == list; ++at) {
            const Taker& taker = at->second;
            const bool answeredAll = std::find(taker.correct.begin(), taker.correct.end(), -1) == taker.correct.end();
            if (answeredAll && !taker.duplicate) complete.push_back(&taker.correct);
        }
        // The inner loop has already moved past this form, so skipping it cannot loop forever.
        if (complete.size() < 2) continue;
        forms.push_back(FormReliability{code, list, static_cast<std::int64_t>(complete.size()), kr20(complete)});
    }
    return forms;
}

std::string itemCsv(const ItemStatistics& stats) {
    std::string out(kItemCsvHeader);
    out.append("\r\n");
    for (const ItemSummary* item : stats.items()) {
        csv::appendField(out, item->word);
        out.push_back(',');
        csv::appendField(out, item->level);
        out.append(",").append(std::to_string(item->takers));
        out.append(",").append(std::to_string(item->yes)).push_back(',');
        // Every stored item has at least one taker, so this rate never divides by zero.
        appendFixed(out, static_cast<double>(item->yes) / static_cast<double>(item->takers), 4);
        out.push_back(',');
        if (const auto mean = item->responseTimes.mean()) appendFixed(out, *mean, 1);
        out.push_back(',');
        if (const auto median = item->responseTimes.median()) appendFixed(out, *median, 1);
        out.append("\r\n");
    }
    return out;
}

std::string reliabilityText(const FormReliability& form) {
    std::string text = "form " + std::to_string(form.code) + " (" + form.wordList + "): KR-20 ";
    text.append(form.kr20 ? fixedText(*form.kr20, 4) : std::string("undefined (every taker has the same total)"));
    text.append(" from ").append(std::to_string(form.takers)).append(" takers");
    return text;
}

}  // namespace qvox::results
