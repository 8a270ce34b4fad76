// The records of the open files, kept compact: a million takers fit in a few
// tens of megabytes. Texts stay as the file's Windows-1252 bytes in one
// arena and are decoded only for the rows on show; scores are computed from
// the counts when asked for.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scoring.h"
#include "results/huge_pages.h"

namespace qvox::results {

struct StoredRecord {
    std::uint32_t identityOffset = 0;  // into the arena
    std::uint32_t identityLength = 0;
    std::int64_t line = 0;  // 1-based, in its file
    std::int32_t raw = 0;   // as stored in the line
    std::int32_t adjusted = 0;
    std::array<std::int16_t, kLevels> counts{};  // index = level
    std::uint16_t label = 0;                     // index into labels()
    std::uint16_t file = 0;                      // index into files()
    std::int32_t code = -1;                      // the form, from the item log; -1 where it has no match
    std::int64_t finished = -1;                  // seconds since 1970 UTC, from the item log; -1 unknown
};

class RecordStore {
public:
    // A file's index for add(); the path as the user gave it, as the CSV shows it.
    std::uint16_t addFile(const std::string& path);
    void reserve(std::size_t records, std::size_t identityBytes);

    void add(std::uint16_t file, std::int64_t line, std::string_view identity, std::int32_t raw, std::int32_t adjusted,
             std::string_view label, const LevelCounts& counts);
    // The finish time and code of a record's test, from its item log.
    void setTest(std::size_t i, std::int64_t finished, std::int32_t code) {
        records_[i].finished = finished;
        records_[i].code = code;
    }
    // Moves every record of other behind these; files and labels are merged.
    void append(RecordStore&& other);
    void clear();

    std::size_t size() const noexcept { return records_.size(); }
    const StoredRecord& operator[](std::size_t i) const { return records_[i]; }
    std::string_view identity(std::size_t i) const {
        const StoredRecord& r = records_[i];
        return {arena_.data() + r.identityOffset, r.identityLength};
    }
    std::string_view label(std::size_t i) const { return labels_[records_[i].label]; }
    const std::string& file(std::size_t i) const { return files_[records_[i].file]; }
    const std::vector<std::string>& files() const noexcept { return files_; }
    LevelCounts counts(std::size_t i) const;
    Scores scores(std::size_t i) const { return scoreCounts(counts(i)); }
    // Scoring flags and the mismatch flags of the stored scores.
    unsigned flags(std::size_t i) const;

    std::size_t memoryBytes() const noexcept;

private:
    std::uint16_t labelIndex(std::string_view label);

    HugeVector<StoredRecord> records_;
    HugeVector<char> arena_;
    std::vector<std::string> labels_;  // nearly always one: "English 10K"
    std::vector<std::string> files_;
};

}  // namespace qvox::results
