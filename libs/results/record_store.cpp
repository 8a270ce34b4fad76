/*
 * Holds records as fixed-size StoredRecord entries in one HugeVector. Identities are packed end to
 * end in a char arena, and labels and file paths sit in deduplicated tables reached by 16-bit
 * indices. add copies an identity into the arena and stores its offset and length. append merges
 * another store by remapping its file and label indices and shifting its offsets. Scores and flags
 * are recomputed from the stored counts on every call.
 */
#include "results/record_store.h"

#include <stdexcept>

#include "results/record.h"

namespace qvox::results {

// The linear scan returns the index of an existing equal path, so adding the same path twice gives
// one index.
std::uint16_t RecordStore::addFile(const std::string& path) {
    for (std::size_t i = 0; i < files_.size(); ++i)
        if (files_[i] == path) return static_cast<std::uint16_t>(i);
    // The cap stops at 0xFFFF entries, so every index up to 0xFFFE fits a uint16.
    if (files_.size() >= 0xFFFF) throw std::length_error("too many open files");
    files_.push_back(path);
    return static_cast<std::uint16_t>(files_.size() - 1);
}

void RecordStore::reserve(std::size_t records, std::size_t identityBytes) {
    records_.reserve(records);
    arena_.reserve(identityBytes);
}

std::uint16_t RecordStore::labelIndex(std::string_view label) {
    // Files hold one label, or a handful: a backwards scan finds it at once.
    for (std::size_t i = labels_.size(); i-- > 0;)
        if (labels_[i] == label) return static_cast<std::uint16_t>(i);
    // The same cap as for files keeps label indices within uint16.
    if (labels_.size() >= 0xFFFF) throw std::length_error("too many word-list labels");
    labels_.emplace_back(label);
    return static_cast<std::uint16_t>(labels_.size() - 1);
}

void RecordStore::add(std::uint16_t file, std::int64_t line, std::string_view identity, std::int32_t raw,
                      std::int32_t adjusted, std::string_view label, const LevelCounts& counts) {
    // Offsets are 32-bit to keep a record small: 4 GB of names is
    // far beyond any class.
    if (arena_.size() + identity.size() > 0xFFFFFFFFu) throw std::length_error("too many names to hold");
    StoredRecord r;
    // The offset is the arena's size before the identity is appended below, so it points at the
    // identity's first byte.
    r.identityOffset = static_cast<std::uint32_t>(arena_.size());
    r.identityLength = static_cast<std::uint32_t>(identity.size());
    // labelIndex may throw. It runs before the arena and records change, so a failed add leaves
    // both as they were.
    r.label = labelIndex(label);
    r.file = file;
    r.line = line;
    r.raw = raw;
    r.adjusted = adjusted;
    // The reader takes counts of at most three digits, so they fit.
    for (int level = 0; level < kLevels; ++level)
        r.counts[static_cast<std::size_t>(level)] = static_cast<std::int16_t>(counts[static_cast<std::size_t>(level)]);
    arena_.insert(arena_.end(), identity.begin(), identity.end());
    records_.push_back(r);
}

void RecordStore::append(RecordStore&& other) {
    // fileMap and labelMap turn other's indices into this store's. addFile and labelIndex reuse
    // any equal entry, so shared paths and labels keep one index.
    std::vector<std::uint16_t> fileMap, labelMap;
    for (const std::string& f : other.files_) fileMap.push_back(addFile(f));
    for (const std::string& l : other.labels_) labelMap.push_back(labelIndex(l));
    if (arena_.size() + other.arena_.size() > 0xFFFFFFFFu) throw std::length_error("too many names to hold");
    // other's offsets shift by this arena's old size. Example: with 100 bytes here, an identity at
    // offset 5 in other lands at offset 105.
    const auto base = static_cast<std::uint32_t>(arena_.size());
    arena_.insert(arena_.end(), other.arena_.begin(), other.arena_.end());
    records_.reserve(records_.size() + other.records_.size());
    // Each record is taken by value, so it is remapped in the copy and other's records stay
    // untouched until clear.
    for (StoredRecord r : other.records_) {
        r.identityOffset += base;
        r.file = fileMap[r.file];
        r.label = labelMap[r.label];
        records_.push_back(r);
    }
    // other is emptied, so its records are not kept twice.
    other.clear();
}

void RecordStore::clear() {
    // The records and the arena are swapped with new empty vectors instead of being cleared, so
    // their storage goes away with the temporaries.
    HugeVector<StoredRecord>().swap(records_);
    HugeVector<char>().swap(arena_);
    labels_.clear();
    files_.clear();
}

LevelCounts RecordStore::counts(std::size_t i) const {
    LevelCounts c{};
    for (std::size_t level = 0; level < c.size(); ++level) c[level] = records_[i].counts[level];
    return c;
}

unsigned RecordStore::flags(std::size_t i) const {
    const StoredRecord& r = records_[i];
    return results::recordFlags(scores(i), r.raw, r.adjusted);
}

// Capacity, not size, is counted, so reserved but unused space is included. Labels and file paths
// are not counted.
std::size_t RecordStore::memoryBytes() const noexcept {
    return records_.capacity() * sizeof(StoredRecord) + arena_.capacity();
}

}  // namespace qvox::results
