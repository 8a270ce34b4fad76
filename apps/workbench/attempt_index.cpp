#include "workbench/attempt_index.h"

#include <array>
#include <bit>
#include <stdexcept>
#include <string_view>

#include "engine/taker_key.h"

namespace qvox::workbench {

namespace {

// One step of FNV-1a, over one character of the key at a time.
constexpr std::uint64_t mixed(std::uint64_t h, std::uint32_t character) noexcept {
    return (h ^ character) * 0x100000001b3ull;
}

// Spreads the hash so that the low bits (the slot) depend on every character.
constexpr std::uint64_t finished(std::uint64_t h) noexcept {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

// A character of a key as one number: its UTF-8 bytes, the first lowest,
// and for the key's space (every blank of a line's bytes) kSpace, whose
// flag bit no other character has, so that a pass over a name sees its
// runs of blanks without a branch.
using Characters = std::array<std::uint32_t, 256>;
constexpr std::uint32_t kBlankFlag = 0x40000000u;
constexpr std::uint32_t kSpace = kBlankFlag | ' ';

const Characters& lineCharacters() {
    static const Characters table = [] {
        Characters characters{};
        for (std::size_t b = 0; b < 256; ++b) {
            const CodePageKey& k = codePageKeys()[b];
            if (k.size == 0) characters[b] = kSpace;
            for (unsigned i = 0; i < k.size; ++i)
                characters[b] |= std::uint32_t{static_cast<unsigned char>(k.bytes[i])} << (8 * i);
        }
        return characters;
    }();
    return table;
}

// The characters of a line name's taker key, one at a time, made on the way
// through the table: a merged run of blanks comes as one kSpace, blanks at
// either end never, 0 at the end: compared so, two names make no key.
class LineKey {
public:
    LineKey(std::string_view bytes, const Characters& table) : bytes_(bytes), table_(table) {}
    std::uint32_t next() {
        bool blank = false;
        while (at_ < bytes_.size()) {
            const std::uint32_t c = table_[static_cast<unsigned char>(bytes_[at_])];
            if (c == kSpace) {
                blank = started_;
                ++at_;
                continue;
            }
            if (blank) return kSpace;  // c comes next time
            ++at_;
            started_ = true;
            return c;
        }
        return 0;
    }

private:
    std::string_view bytes_;
    const Characters& table_;
    std::size_t at_ = 0;
    bool started_ = false;
};

// The characters of a key made whole (a typed name's), the same way.
std::uint64_t hashOfKey(std::uint64_t h, std::string_view key) {
    for (std::size_t i = 0; i < key.size();) {
        const auto lead = static_cast<unsigned char>(key[i]);
        const std::size_t size = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        std::uint32_t c = 0;
        for (std::size_t k = 0; k < size && i + k < key.size(); ++k)
            c |= std::uint32_t{static_cast<unsigned char>(key[i + k])} << (8 * k);
        h = mixed(h, c == ' ' ? kSpace : c);
        i += size;
    }
    return h;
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
    // The hash of the taker key, from the file's index.
    const std::uint64_t seed = 0xcbf29ce484222325ull ^ store[record].file;
    if (const std::string* typed = store.typedName(record)) {
        takerKeyInto(key_, *typed);
        return finished(hashOfKey(seed, key_));
    }
    // Most names have no blank at either end and none doubled: their bytes
    // are their key's characters, each blank a space, and are hashed in a
    // pass with no branch on them, as a million-record load would feel
    // otherwise. The others go again, through LineKey.
    const std::string_view bytes = store.identity(record);
    const Characters& table = lineCharacters();
    std::uint64_t h = seed;
    std::uint32_t runs = 0, previous = kBlankFlag;  // a blank at the start counts as a run
    for (const char b : bytes) {
        const std::uint32_t c = table[static_cast<unsigned char>(b)];
        runs |= previous & c;
        previous = c;
        h = mixed(h, c);
    }
    if (((runs | previous) & kBlankFlag) == 0) return finished(h);
    h = seed;
    LineKey key(bytes, table);
    for (std::uint32_t c; (c = key.next()) != 0;) h = mixed(h, c);
    return finished(h);
}

bool AttemptIndex::sameName(const results::RecordStore& store, std::size_t a, std::size_t b) {
    if (store[a].file != store[b].file) return false;
    if (store.typedName(a) || store.typedName(b)) {
        keyOf(store, a, key_);
        keyOf(store, b, otherKey_);
        return key_ == otherKey_;
    }
    LineKey x(store.identity(a), lineCharacters()), y(store.identity(b), lineCharacters());
    for (;;) {
        const std::uint32_t c = x.next();
        if (c != y.next()) return false;
        if (c == 0) return true;
    }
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
    // Nearly all the time goes in waiting for a slot, one cache miss per
    // record: the hashes are worked out kAhead records ahead and their
    // slots asked for, so that the misses overlap.
    constexpr std::size_t kAhead = 8;
    std::array<std::uint64_t, kAhead> ahead{};
    const auto lookAhead = [&](std::size_t record) {
        const std::uint64_t h = hashOf(store, record);
        __builtin_prefetch(&slots_[h & (slots_.size() - 1)], 1);
        ahead[record % kAhead] = h;
    };
    for (std::size_t r = from; r < end && r < from + kAhead; ++r) lookAhead(r);
    for (std::size_t i = from; i < end; ++i) {
        const std::uint64_t h = ahead[i % kAhead];
        if (i + kAhead < end) lookAhead(i + kAhead);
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
