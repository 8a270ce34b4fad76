// Retakes: each record's attempt of its name in its file (by its taker key,
// engine/taker_key.h, as every other count of attempts), how many attempts
// that name has, and which record is its latest. Counted in one pass through a flat hash table that keeps no
// text of its own: ten million names cost about 25 bytes each and a second
// or so, which the file loader spends on its worker thread, not the window.
//
//   AttemptIndex index;
//   index.add(store, 0);                    // every record, in file order
//   index.add(store, firstAppended);        // and later the appended ones
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "results/huge_pages.h"
#include "results/record_store.h"

namespace qvox::workbench {

class AttemptIndex {
public:
    // Counts the records of store from `from` on; those before it must be
    // the ones counted before, from the same store. superseded, where given,
    // receives the records before `from` that were their name's latest
    // attempt and are no longer.
    void add(const results::RecordStore& store, std::size_t from, std::vector<std::uint32_t>* superseded = nullptr);
    void clear();

    std::size_t size() const noexcept { return attempt_.size(); }
    // 1 for a name's first record in its file, 2 for its second, ...
    int attempt(std::size_t record) const { return attempt_[record]; }
    int attempts(std::size_t record) const { return groupSize_[group_[record]]; }
    // The record of the latest attempt of this record's name in its file.
    std::size_t latest(std::size_t record) const { return groupLatest_[group_[record]]; }
    bool hasRetakes() const noexcept { return hasRetakes_; }
    // Every record's attempt, by record index: a sort key as it is.
    const std::vector<std::uint16_t>& attemptNumbers() const noexcept { return attempt_; }

private:
    static void keyOf(const results::RecordStore& store, std::size_t record, std::string& key);
    std::uint64_t hashOf(const results::RecordStore& store, std::size_t record);
    bool sameName(const results::RecordStore& store, std::size_t a, std::size_t b);
    void rehash(const results::RecordStore& store, std::size_t slotCount);

    std::vector<std::uint16_t> attempt_;     // per record; 65,535 at most
    std::vector<std::uint32_t> group_;       // per record: its name's group
    std::vector<std::uint16_t> groupSize_;   // per group
    std::vector<std::uint32_t> groupLatest_; // per group: its latest record
    // Open addressing: the hash's high 32 bits over the group + 1, 0 empty.
    results::HugeVector<std::uint64_t> slots_;
    bool hasRetakes_ = false;
    std::string key_, otherKey_;  // buffers, so that keys made one after another cost no allocation
};

}  // namespace qvox::workbench
