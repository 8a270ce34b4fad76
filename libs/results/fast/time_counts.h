// How often each item had each response time, in one flat hash table
// (open addressing, no node per entry): a log of a million answers adds a
// million times, and a tree or a node-based table per item would spend its
// time allocating. Memory grows with the distinct (item, time) pairs only.
//
//   TimeCounts times;
//   times.add(item, 812.5);
//   times.forEach([](std::uint32_t item, double time, std::int64_t count) { ... });
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "results/huge_pages.h"

namespace qvox::results::fast {

class TimeCounts {
public:
    // Asks for the slot of (item, time) to be brought into the cache: a
    // table of many thousand pairs is mostly out of it, and asking for a
    // test's 120 slots at once overlaps their waits.
    void prefetch(std::uint32_t item, double time) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[slot(item, bitsOf(time))], 1);
    }

    void add(std::uint32_t item, double time) {
        const std::uint64_t bits = bitsOf(time);
        if (2 * (used_ + 1) > slots_.size()) grow();
        std::size_t at = slot(item, bits);
        for (;; at = (at + 1) & (slots_.size() - 1)) {
            Slot& s = slots_[at];
            if (s.count == 0) {
                s = Slot{bits, item, 1};
                ++used_;
                return;
            }
            if (s.bits == bits && s.item == item) {
                ++s.count;
                return;
            }
        }
    }

    // Distinct (item, time) pairs.
    std::size_t size() const noexcept { return used_; }

    template <class F>
    void forEach(F&& f) const {
        for (const Slot& s : slots_)
            if (s.count != 0) f(s.item, std::bit_cast<double>(s.bits), s.count);
    }

    void clear() {
        Slots().swap(slots_);
        used_ = 0;
    }

private:
    struct Slot {
        std::uint64_t bits = 0;
        std::uint32_t item = 0;
        std::int64_t count = 0;  // 0: free
    };

    // 0.0 and -0.0 are one value, as in an ordered map.
    static std::uint64_t bitsOf(double time) { return std::bit_cast<std::uint64_t>(time == 0 ? 0.0 : time); }

    std::size_t slot(std::uint32_t item, std::uint64_t bits) const {
        // A whole number of milliseconds has its distinct bits at the top of
        // the double and none at the bottom, so the bits are mixed all ways
        // (MurmurHash3's finaliser): a multiplication alone would leave the
        // times of an item in a few neighbouring slots.
        std::uint64_t h = bits ^ (std::uint64_t{item} * 0x9E3779B97F4A7C15ull);
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return static_cast<std::size_t>(h) & (slots_.size() - 1);
    }

    void grow() {
        Slots old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 1024 : 2 * old.size(), Slot{});
        used_ = 0;
        for (const Slot& s : old) {
            if (s.count == 0) continue;
            std::size_t at = slot(s.item, s.bits);
            while (slots_[at].count != 0) at = (at + 1) & (slots_.size() - 1);
            slots_[at] = s;
            ++used_;
        }
    }

    // Large tables in huge pages: the slots are reached at random, and
    // with small pages nearly every look-up would also miss the TLB.
    using Slots = HugeVector<Slot>;
    Slots slots_;
    std::size_t used_ = 0;
};

}  // namespace qvox::results::fast
