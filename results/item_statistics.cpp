#include "results/item_statistics.h"

#include <algorithm>
#include <bit>

#include "engine/csv.h"
#include "results/number_text.h"

namespace qvox::results {
namespace {

// Bands first, pseudo-words last, as the gauges stand.
int bandOrder(int level) {
    return level == 0 ? 6 : level;
}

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
    if (variance == 0) return std::nullopt;
    const auto items = static_cast<double>(k);
    return items / (items - 1) * (1 - sumPq / variance);
}

}  // namespace

std::size_t ItemStatistics::itemIndex(int order, const std::string& word) {
    key_.assign(1, static_cast<char>(order + 1));
    key_.append(word);
    const auto [at, added] = itemIndex_.try_emplace(key_, items_.size());
    if (added) {
        items_.emplace_back();
        items_.back().order = order;
    }
    return at->second;
}

void ItemStatistics::add(const ItemResponse& response) {
    const int level = levelIndex(response.level).value_or(-1);
    const std::size_t index = itemIndex(bandOrder(level), response.word);
    ItemSummary& item = items_[index].summary;
    if (item.takers == 0) {
        item.word = response.word;
        // The log may name a level by its digit, as the test writes it, or by
        // its band; the table always names the band.
        static constexpr const char* kBands[] = {"pseudo", "6k", "7k", "8k", "9k", "10k"};
        item.level = level >= 0 ? kBands[level] : response.level;
    }
    ++item.takers;
    if (response.yes) ++item.yes;
    if (response.rtMs) pendingTimes_.add(static_cast<std::uint32_t>(index), *response.rtMs);

    const bool sameTaker = lastTaker_.valid && std::get<0>(lastTaker_.at->first) == response.code &&
                           std::get<2>(lastTaker_.at->first) == response.finishedUtc &&
                           std::get<3>(lastTaker_.at->first) == response.identity &&
                           std::get<1>(lastTaker_.at->first) == response.wordList;
    if (!sameTaker) {
        lastTaker_.at =
            takers_.try_emplace(TakerKey{response.code, response.wordList, response.finishedUtc, response.identity})
                .first;
        lastTaker_.valid = true;
    }
    Taker& taker = lastTaker_.at->second;
    std::int8_t& slot = taker.correct[static_cast<std::size_t>(response.position - 1)];
    if (slot != -1) taker.duplicate = true;
    slot = static_cast<std::int8_t>(response.yes == (level != 0) ? 1 : 0);
}

std::vector<const ItemSummary*> ItemStatistics::items() const {
    // The times counted since the last call join the distributions, each
    // item's in ascending order, so that each map is built from its end.
    std::vector<std::vector<std::pair<double, std::int64_t>>> times(items_.size());
    pendingTimes_.forEach([&times](std::uint32_t item, double time, std::int64_t count) {
        times[item].emplace_back(time, count);
    });
    pendingTimes_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        std::sort(times[i].begin(), times[i].end());
        for (const auto& [time, count] : times[i]) items_[i].summary.responseTimes.add(time, count);
    }

    std::vector<const Item*> sorted;
    sorted.reserve(items_.size());
    for (const Item& entry : items_) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](const Item* a, const Item* b) {
        return a->order != b->order ? a->order < b->order : a->summary.word < b->summary.word;
    });
    std::vector<const ItemSummary*> list;
    list.reserve(sorted.size());
    for (const Item* entry : sorted) list.push_back(&entry->summary);
    return list;
}

std::vector<FormReliability> ItemStatistics::reliabilities() const {
    std::vector<FormReliability> forms;
    auto at = takers_.begin();
    while (at != takers_.end()) {
        const std::int32_t code = std::get<0>(at->first);
        const std::string& list = std::get<1>(at->first);
        std::vector<const std::vector<std::int8_t>*> complete;
        for (; at != takers_.end() && std::get<0>(at->first) == code && std::get<1>(at->first) == list; ++at) {
            const Taker& taker = at->second;
            const bool answeredAll = std::find(taker.correct.begin(), taker.correct.end(), -1) == taker.correct.end();
            if (answeredAll && !taker.duplicate) complete.push_back(&taker.correct);
        }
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
