#include "workbench/sort_order.h"

#include <QChar>
#include <algorithm>
#include <limits>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/codepage.h"
#include "results/record.h"
#include "results/score_table.h"
#include "results/test_match.h"
#include "results/whole_scores.h"
#include "workbench/attempt_index.h"

namespace qvox::workbench {
namespace {

// Names sort as people read them, without the blanks at either end.
std::string_view shown(const results::RecordStore& store, std::size_t i) {
    return results::trimmedIdentity(store.identity(i));
}

// How many records a loop takes between two looks at the cancel flag.
constexpr std::size_t kCancelStride = 1 << 18;

bool cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// A stable sort of items by their 64-bit key, least significant 11 bits
// first: each pass reads the items in order and writes each to its bucket,
// key and record together (never a key looked up by record, which misses
// the cache on every item), and a pass is skipped where every key has the
// same digit (a column of 101 values takes one pass). False when cancelled.
// Huge pages, and items left unset until written: a value-initialised
// vector of ten million items would be written twice.
template <class T>
struct UnsetHugePages : results::HugePageAllocator<T> {
    template <class U>
    struct rebind {
        using other = UnsetHugePages<U>;
    };
    UnsetHugePages() = default;
    template <class U>
    UnsetHugePages(const UnsetHugePages<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T>
using ItemVector = std::vector<T, UnsetHugePages<T>>;

template <class Item>
bool radixSort(ItemVector<Item>& items, const std::atomic<bool>* cancel) {
    constexpr int kBits = 11;
    constexpr int kPasses = (64 + kBits - 1) / kBits;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    constexpr std::uint64_t kMask = kBuckets - 1;
    const std::size_t n = items.size();
    if (n < 2) return true;
    std::vector<std::uint32_t> counts(kPasses * kBuckets, 0);
    for (const Item& item : items)
        for (int d = 0; d < kPasses; ++d) ++counts[d * kBuckets + ((item.key >> (kBits * d)) & kMask)];
    ItemVector<Item> spare;
    for (int d = 0; d < kPasses; ++d) {
        std::uint32_t* count = counts.data() + d * kBuckets;
        if (count[(items[0].key >> (kBits * d)) & kMask] == n) continue;
        if (cancelled(cancel)) return false;
        if (spare.empty()) spare.resize(n);
        std::uint32_t position = 0;
        for (std::size_t b = 0; b < kBuckets; ++b) position += std::exchange(count[b], position);
        for (const Item& item : items) spare[count[(item.key >> (kBits * d)) & kMask]++] = item;
        items.swap(spare);
    }
    return true;
}

struct KeyedRecord {
    std::uint64_t key;
    std::uint32_t record;
};

// <0, 0 or >0 as x sorts before, with or after y, letter case folded; a
// text sorts before the longer texts it begins.
int compareFolded(std::string_view x, std::string_view y, const CaseFolding& lower) {
    const auto m = std::mismatch(x.begin(), x.end(), y.begin(), y.end(), [&lower](char p, char q) {
        return lower[static_cast<unsigned char>(p)] == lower[static_cast<unsigned char>(q)];
    });
    if (m.first != x.end() && m.second != y.end())
        return lower[static_cast<unsigned char>(*m.first)] < lower[static_cast<unsigned char>(*m.second)] ? -1 : 1;
    if (m.first != x.end() || m.second != y.end()) return m.first == x.end() ? -1 : 1;
    return 0;
}

// Ranks of texts (a file's, a word list's) by their folded order; equal
// texts share a rank.
std::vector<std::uint64_t> textRanks(const std::vector<std::string_view>& texts, const CaseFolding& lower) {
    std::vector<std::size_t> byText(texts.size());
    std::iota(byText.begin(), byText.end(), 0);
    std::stable_sort(byText.begin(), byText.end(),
                     [&](std::size_t a, std::size_t b) { return compareFolded(texts[a], texts[b], lower) < 0; });
    std::vector<std::uint64_t> ranks(texts.size());
    std::uint64_t rank = 0;
    for (std::size_t k = 0; k < byText.size(); ++k) {
        if (k > 0 && compareFolded(texts[byText[k - 1]], texts[byText[k]], lower) != 0) ++rank;
        ranks[byText[k]] = rank;
    }
    return ranks;
}

// Eight folded bytes of text from offset, the first the most significant,
// zeros past the end.
std::uint64_t foldedKey(std::string_view text, std::size_t offset, const CaseFolding& lower) {
    std::uint64_t key = 0;
    for (std::size_t j = 0; j < 8; ++j) {
        const std::size_t at = offset + j;
        key = key << 8 | (at < text.size() ? lower[static_cast<unsigned char>(text[at])] : 0u);
    }
    return key;
}

// A name's first 24 folded bytes as three keys, its length and its record.
struct NameKeys {
    std::uint64_t key;    // bytes 0 to 7
    std::uint64_t next;   // bytes 8 to 15
    std::uint64_t third;  // bytes 16 to 23
    std::uint32_t record;
    std::uint32_t length;
};

// The identity order: the first eight bytes for all, by radix, the next
// sixteen carried along, so that the runs of equal first bytes (most names
// share them with some other) sort in place without looking a name up; only
// names equal in 24 bytes are looked up, eight bytes at a time.
RecordOrder identityOrder(const results::RecordStore& store, bool ascending, const CaseFolding& lower,
                          const std::atomic<bool>* cancel) {
    const std::uint64_t flip = ascending ? 0 : ~std::uint64_t{0};
    const std::size_t n = store.size();
    ItemVector<NameKeys> items(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i % kCancelStride == 0 && cancelled(cancel)) return {};
        const std::string_view name = shown(store, i);
        items[i] = {foldedKey(name, 0, lower) ^ flip, foldedKey(name, 8, lower) ^ flip,
                    foldedKey(name, 16, lower) ^ flip, static_cast<std::uint32_t>(i),
                    static_cast<std::uint32_t>(std::min<std::size_t>(name.size(), 0xFFFFFFFFu))};
    }
    if (!radixSort(items, cancel)) return {};

    struct Run {
        std::size_t begin, end, offset;
    };
    std::vector<Run> runs;
    auto pushRuns = [&runs](std::size_t begin, std::size_t end, std::size_t offset, auto keyAt) {
        for (std::size_t b = begin; b < end;) {
            std::size_t e = b + 1;
            while (e < end && keyAt(e) == keyAt(b)) ++e;
            if (e - b > 1) runs.push_back({b, e, offset});
            b = e;
        }
    };
    // Equal as far as they go, names differ only by a NUL byte: the shorter first.
    auto byLength = [ascending](const NameKeys& a, const NameKeys& b) {
        if (a.length != b.length) return ascending ? a.length < b.length : a.length > b.length;
        return a.record < b.record;
    };
    auto byNext = [](const NameKeys& a, const NameKeys& b) {
        if (a.next != b.next) return a.next < b.next;
        return a.third != b.third ? a.third < b.third : a.record < b.record;
    };
    for (std::size_t b = 0; b < n;) {
        if (b % kCancelStride == 0 && cancelled(cancel)) return {};
        std::size_t e = b + 1;
        while (e < n && items[e].key == items[b].key) ++e;
        const auto first = items.begin() + static_cast<std::ptrdiff_t>(b);
        const auto last = items.begin() + static_cast<std::ptrdiff_t>(e);
        if (e - b > 1) {
            const bool goesOn = std::any_of(first, last, [](const NameKeys& k) { return k.length > 8; });
            if (goesOn) std::sort(first, last, byNext);
            else std::sort(first, last, byLength);
            // Runs equal in 24 bytes too: by length, or by the bytes after.
            if (goesOn)
                for (std::size_t c = b; c < e;) {
                    std::size_t f = c + 1;
                    while (f < e && items[f].next == items[c].next && items[f].third == items[c].third) ++f;
                    const auto from = items.begin() + static_cast<std::ptrdiff_t>(c);
                    const auto to = items.begin() + static_cast<std::ptrdiff_t>(f);
                    if (f - c > 1) {
                        if (std::any_of(from, to, [](const NameKeys& k) { return k.length > 24; }))
                            runs.push_back({c, f, 24});
                        else
                            std::sort(from, to, byLength);
                    }
                    c = f;
                }
        }
        b = e;
    }
    RecordOrder order(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = items[k].record;
    ItemVector<NameKeys>().swap(items);

    std::vector<std::pair<std::uint64_t, std::uint32_t>> pairs;
    std::size_t work = 0;
    while (!runs.empty()) {
        const Run run = runs.back();
        runs.pop_back();
        if ((work += run.end - run.begin) > (1u << 16)) {
            work = 0;
            if (cancelled(cancel)) return {};
        }
        const auto first = order.begin() + static_cast<std::ptrdiff_t>(run.begin);
        const auto last = order.begin() + static_cast<std::ptrdiff_t>(run.end);
        const bool goesOn =
            std::any_of(first, last, [&](std::uint32_t r) { return shown(store, r).size() > run.offset; });
        if (!goesOn) {
            // Equal as far as they go: only a NUL byte can still tell them
            // apart, the shorter text first.
            std::stable_sort(first, last, [&](std::uint32_t a, std::uint32_t b) {
                return ascending ? shown(store, a).size() < shown(store, b).size()
                                 : shown(store, a).size() > shown(store, b).size();
            });
            continue;
        }
        pairs.clear();
        for (auto at = first; at != last; ++at) pairs.emplace_back(foldedKey(shown(store, *at), run.offset, lower) ^ flip, *at);
        std::sort(pairs.begin(), pairs.end());
        for (std::size_t k = 0; k < pairs.size(); ++k) first[static_cast<std::ptrdiff_t>(k)] = pairs[k].second;
        pushRuns(run.begin, run.end, run.offset + 8, [&](std::size_t k) { return pairs[k - run.begin].first; });
    }
    return order;
}

// The rank of each (h, f) cell by a score, undefined lowest.
std::vector<std::uint64_t> cellRanks(results::Score score) {
    std::vector<double> values(results::kScoreCells);
    constexpr double kUndefined = -std::numeric_limits<double>::infinity();
    const results::ScoreInfo& info = results::scoreInfo(score);
    for (std::size_t cell = 0; cell < values.size(); ++cell)
        values[cell] = info.value(results::cellScores(cell), 0, 0).value_or(kUndefined);
    std::vector<double> distinct = values;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<std::uint64_t> ranks(values.size());
    for (std::size_t cell = 0; cell < values.size(); ++cell)
        ranks[cell] = static_cast<std::uint64_t>(std::lower_bound(distinct.begin(), distinct.end(), values[cell]) -
                                                 distinct.begin());
    return ranks;
}

// Every column but the identity as a whole number per record, in the order
// of the column's values, with its record: the pairs the radix sort takes,
// made in one go (a separate array of values would be ten million more
// numbers written and read again).
ItemVector<KeyedRecord> columnValues(const results::RecordStore& store, Column column, const CaseFolding& lower,
                                     const std::vector<std::uint16_t>* attempts, const std::atomic<bool>* cancel) {
    const std::size_t n = store.size();
    ItemVector<KeyedRecord> values(n);
    auto put = [&values](std::size_t i, std::int64_t value) {
        values[i] = {static_cast<std::uint64_t>(value), static_cast<std::uint32_t>(i)};
    };
    if (column == Column::File || column == Column::WordList) {
        std::vector<std::string_view> texts;
        if (column == Column::File) {
            for (const std::string& f : store.files()) texts.emplace_back(f);
            for (std::size_t i = 0; i < n; ++i) put(i, store[i].file);
        } else {
            // Labels are reached through their records: one record of each.
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t label = store[i].label;
                if (label >= texts.size()) texts.resize(label + 1);
                if (texts[label].data() == nullptr) texts[label] = store.label(i);
                put(i, static_cast<std::int64_t>(label));
            }
        }
        const std::vector<std::uint64_t> ranks = textRanks(texts, lower);
        for (KeyedRecord& v : values) v.key = ranks[static_cast<std::size_t>(v.key)];
        return values;
    }
    if (column == Column::Attempt) {
        std::vector<std::uint16_t> counted;
        if (attempts == nullptr) {
            AttemptIndex index;
            index.add(store, 0);
            counted = index.attemptNumbers();
            attempts = &counted;
        }
        for (std::size_t i = 0; i < n; ++i) put(i, (*attempts)[i]);
        return values;
    }
    // The scores with decimals follow from (h, f): records are ranked by
    // their cell, and no row is scored in full.
    const auto score = columnScore(column);
    const bool byCell = score && !results::scoreInfo(*score).stored && results::scoreInfo(*score).decimals > 0;
    const std::vector<std::uint64_t> ranks = byCell ? cellRanks(*score) : std::vector<std::uint64_t>();
    for (std::size_t i = 0; i < n; ++i) {
        // A sort given up must leave the worker soon: the window waits for it.
        if (i % kCancelStride == 0 && cancelled(cancel)) return {};
        const results::StoredRecord& r = store[i];
        switch (column) {
        case Column::Line: put(i, r.line); continue;
        case Column::Raw: put(i, r.raw); continue;
        case Column::Adjusted: put(i, r.adjusted); continue;
        case Column::C0: put(i, r.counts[0]); continue;
        case Column::Finished: put(i, r.finished); continue;
        case Column::Code: put(i, r.code); continue;
        default: break;
        }
        if (column >= Column::C1 && column <= Column::C5) {
            put(i, r.counts[static_cast<std::size_t>(static_cast<int>(column) - static_cast<int>(Column::C1) + 1)]);
            continue;
        }
        const results::WholeScores w = results::wholeScores(store.counts(i));
        if (column == Column::Flags) {
            unsigned flags = w.flags;
            if (w.raw != r.raw) flags |= results::kFlagRawMismatch;
            if (w.adjusted != r.adjusted) flags |= results::kFlagAdjustedMismatch;
            put(i, flags);
        } else if (byCell) {
            put(i, static_cast<std::int64_t>(ranks[w.cell()]));
        } else if (score == results::Score::Hits) {
            put(i, w.hits);
        } else if (score == results::Score::FalseAlarms) {
            put(i, w.falseAlarms);
        } else {
            put(i, 0);
        }
    }
    return values;
}

}  // namespace

CaseFolding caseFolding() {
    CaseFolding lower{};
    for (int b = 0; b < 256; ++b) {
        const char32_t c = codepage::toUnicode(static_cast<unsigned char>(b));
        const char32_t folded = c <= 0xFFFF ? QChar(static_cast<char16_t>(c)).toLower().unicode() : c;
        const char back = codepage::toByte(folded);
        lower[static_cast<std::size_t>(b)] =
            back == '?' && folded != U'?' ? static_cast<unsigned char>(b) : static_cast<unsigned char>(back);
    }
    return lower;
}

RecordOrder sortedRecords(const results::RecordStore& store, Column column, bool ascending, const CaseFolding& lower,
                          const std::atomic<bool>* cancel, const std::vector<std::uint16_t>* attempts) {
    if (column == Column::Identity) return identityOrder(store, ascending, lower, cancel);
    ItemVector<KeyedRecord> items = columnValues(store, column, lower, attempts, cancel);
    if (items.empty()) return {};
    auto value = [](const KeyedRecord& k) { return static_cast<std::int64_t>(k.key); };
    const auto [low, high] = std::minmax_element(items.begin(), items.end(),
                                                 [&](const KeyedRecord& a, const KeyedRecord& b) { return value(a) < value(b); });
    const std::int64_t min = value(*low), max = value(*high);
    // The values become keys from 0 up; descending is the keys turned
    // round, and ties stay in record order either way. Keys already in
    // order (the line numbers of one file, a column nobody filled) need no pass.
    bool inOrder = true;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto v = static_cast<std::uint64_t>(value(items[i]));
        items[i].key = ascending ? v - static_cast<std::uint64_t>(min) : static_cast<std::uint64_t>(max) - v;
        inOrder = inOrder && (i == 0 || items[i].key >= items[i - 1].key);
    }
    if (!inOrder && !radixSort(items, cancel)) return {};
    RecordOrder order(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) order[k] = items[k].record;
    return order;
}

}  // namespace qvox::workbench
