#include "workbench/attempt_index.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string_view>

#include "results/test_match.h"

namespace qvox::workbench {

namespace {

std::string_view shown(const results::RecordStore& store, std::size_t record) {
    return results::trimmedIdentity(store.identity(record));
}

// Linear probing stays short while at most three slots in four are taken.
bool crowded(std::size_t groups, std::size_t slotCount) {
    return groups * 4 >= slotCount * 3;
}

}  // namespace

std::uint64_t AttemptIndex::hashOf(const results::RecordStore& store, std::size_t record, const CaseFolding& lower) const {
    // FNV-1a over the folded bytes, from the file's index, then mixed so
    // that the low bits (the slot) depend on every byte.
    std::uint64_t h = 0xcbf29ce484222325ull ^ store[record].file;
    for (const char c : shown(store, record)) h = (h ^ lower[static_cast<unsigned char>(c)]) * 0x100000001b3ull;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

bool AttemptIndex::sameName(const results::RecordStore& store, std::size_t a, std::size_t b, const CaseFolding& lower) const {
    if (store[a].file != store[b].file) return false;
    const std::string_view x = shown(store, a), y = shown(store, b);
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), [&lower](char p, char q) {
        return lower[static_cast<unsigned char>(p)] == lower[static_cast<unsigned char>(q)];
    });
}

void AttemptIndex::rehash(const results::RecordStore& store, std::size_t slotCount, const CaseFolding& lower) {
    results::HugeVector<std::uint64_t>(slotCount, 0).swap(slots_);
    const std::size_t mask = slotCount - 1;
    for (std::size_t g = 0; g < groupSize_.size(); ++g) {
        const std::uint64_t h = hashOf(store, groupLatest_[g], lower);
        std::size_t at = h & mask;
        while (slots_[at] != 0) at = (at + 1) & mask;
        slots_[at] = (h & 0xFFFFFFFF00000000ull) | (g + 1);
    }
}

void AttemptIndex::add(const results::RecordStore& store, std::size_t from, const CaseFolding& lower,
                       std::vector<std::uint32_t>* superseded) {
    if (from != attempt_.size()) throw std::logic_error("attempts counted out of order");
    const std::size_t end = store.size();
    if (end <= from) return;
    attempt_.reserve(end);
    group_.reserve(end);
    // Room for every record to be a name of its own, so that a first read
    // never rehashes.
    if (slots_.empty() || crowded(groupSize_.size() + (end - from), slots_.size()))
        rehash(store, std::bit_ceil((groupSize_.size() + (end - from)) * 4 / 3 + 16), lower);
    for (std::size_t i = from; i < end; ++i) {
        const std::uint64_t h = hashOf(store, i, lower);
        const std::uint64_t high = h & 0xFFFFFFFF00000000ull;
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = h & mask;
        std::uint32_t group = 0;
        bool found = false;
        for (; slots_[at] != 0; at = (at + 1) & mask) {
            const std::uint64_t slot = slots_[at];
            if ((slot & 0xFFFFFFFF00000000ull) != high) continue;
            const auto g = static_cast<std::uint32_t>((slot & 0xFFFFFFFFu) - 1);
            if (sameName(store, groupLatest_[g], i, lower)) {
                group = g;
                found = true;
                break;
            }
        }
        if (!found) {
            group = static_cast<std::uint32_t>(groupSize_.size());
            groupSize_.push_back(0);
            groupLatest_.push_back(static_cast<std::uint32_t>(i));
            slots_[at] = high | (std::uint64_t{group} + 1);
            if (crowded(groupSize_.size(), slots_.size())) rehash(store, slots_.size() * 2, lower);
        }
        std::uint16_t& size = groupSize_[group];
        if (size < 0xFFFF) ++size;
        hasRetakes_ = hasRetakes_ || size > 1;
        if (superseded && found && groupLatest_[group] < from) superseded->push_back(groupLatest_[group]);
        groupLatest_[group] = static_cast<std::uint32_t>(i);
        attempt_.push_back(size);
        group_.push_back(group);
    }
}

void AttemptIndex::clear() {
    *this = AttemptIndex();
}

}  // namespace qvox::workbench
