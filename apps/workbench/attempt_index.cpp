#include "workbench/attempt_index.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string_view>

#include "engine/taker_key.h"

namespace qvox::workbench {

namespace {

// One step of FNV-1a.
constexpr std::uint64_t mixed(std::uint64_t h, unsigned char c) noexcept {
    return (h ^ c) * 0x100000001b3ull;
}

// Spreads the hash so that the low bits (the slot) depend on every byte.
constexpr std::uint64_t finished(std::uint64_t h) noexcept {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

// Linear probing stays short while at most three slots in four are taken.
bool crowded(std::size_t groups, std::size_t slotCount) {
    return groups * 4 >= slotCount * 3;
}

}  // namespace

void AttemptIndex::keyOf(const results::RecordStore& store, std::size_t record, std::string& key) {
    // As typed where the item log gave a name the line's bytes lack (two names
    // the code page makes "???" are two takers), else the line's bytes.
    if (const std::string* typed = store.typedName(record)) takerKeyInto(key, *typed);
    else takerKeyOfCodePageInto(key, store.identity(record));
}

std::uint64_t AttemptIndex::hashOf(const results::RecordStore& store, std::size_t record) {
    // The hash of the taker key, from the file's index. Most names are
    // ASCII: their key is made and hashed in one pass through the engine's
    // table, as a million-record load would otherwise feel; the others go
    // through the engine's function.
    const std::uint64_t seed = 0xcbf29ce484222325ull ^ store[record].file;
    std::uint64_t h = seed;
    const std::string* typed = store.typedName(record);
    if (typed) {
        takerKeyInto(key_, *typed);
    } else {
        bool blank = false, any = false, ascii = true;
        for (const char c : store.identity(record)) {
            const auto b = static_cast<unsigned char>(c);
            if (b >= 0x80) {
                ascii = false;
                break;
            }
            const unsigned char k = kAsciiKeyBytes[b];
            if (k == ' ') {
                blank = any;
                continue;
            }
            if (blank) h = mixed(h, ' ');
            blank = false;
            any = true;
            h = mixed(h, k);
        }
        if (ascii) return finished(h);
        h = seed;
        takerKeyOfCodePageInto(key_, store.identity(record));
    }
    for (const char c : key_) h = mixed(h, static_cast<unsigned char>(c));
    return finished(h);
}

bool AttemptIndex::sameName(const results::RecordStore& store, std::size_t a, std::size_t b) {
    if (store[a].file != store[b].file) return false;
    keyOf(store, a, key_);
    keyOf(store, b, otherKey_);
    return key_ == otherKey_;
}

void AttemptIndex::rehash(const results::RecordStore& store, std::size_t slotCount) {
    results::HugeVector<std::uint64_t>(slotCount, 0).swap(slots_);
    const std::size_t mask = slotCount - 1;
    for (std::size_t g = 0; g < groupSize_.size(); ++g) {
        const std::uint64_t h = hashOf(store, groupLatest_[g]);
        std::size_t at = h & mask;
        while (slots_[at] != 0) at = (at + 1) & mask;
        slots_[at] = (h & 0xFFFFFFFF00000000ull) | (g + 1);
    }
}

void AttemptIndex::add(const results::RecordStore& store, std::size_t from, std::vector<std::uint32_t>* superseded) {
    if (from != attempt_.size()) throw std::logic_error("attempts counted out of order");
    const std::size_t end = store.size();
    if (end <= from) return;
    attempt_.reserve(end);
    group_.reserve(end);
    // Room for every record to be a name of its own, so that a first read
    // never rehashes.
    if (slots_.empty() || crowded(groupSize_.size() + (end - from), slots_.size()))
        rehash(store, std::bit_ceil((groupSize_.size() + (end - from)) * 4 / 3 + 16));
    for (std::size_t i = from; i < end; ++i) {
        const std::uint64_t h = hashOf(store, i);
        const std::uint64_t high = h & 0xFFFFFFFF00000000ull;
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = h & mask;
        std::uint32_t group = 0;
        bool found = false;
        for (; slots_[at] != 0; at = (at + 1) & mask) {
            const std::uint64_t slot = slots_[at];
            if ((slot & 0xFFFFFFFF00000000ull) != high) continue;
            const auto g = static_cast<std::uint32_t>((slot & 0xFFFFFFFFu) - 1);
            if (sameName(store, groupLatest_[g], i)) {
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
            if (crowded(groupSize_.size(), slots_.size())) rehash(store, slots_.size() * 2);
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
