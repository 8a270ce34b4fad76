// One line of a results file, parsed. A record line, as the test writes it:
//
//   <identity>: <raw>: <adjusted>: <label> <c1> <c2> <c3> <c4> <c5>: <c0>
//
// It is parsed from the right, so the identity may itself hold ": " and the
// word-list label may hold blanks (but not ": "). What counts as a record:
// - the line ends with the blank after c0; that one blank may be missing
//   (editors strip trailing blanks), any other ending is not a record;
// - c1..c5 are separated by exactly one blank, c0 follows ": ";
// - every count is a decimal text of 1 to 3 digits, the two scores of 1 to 6
//   digits, with no sign, blank or leading zero ("0" itself is fine);
// - the identity may be empty; the label may be empty;
// - a line holding a NUL byte is not a record (a crash leaves NUL blocks).
//
//   auto fields = parseRecord("Orla Fenwickham: 2550: 1850: English 10K 18 15 10 6 2: 3 ");
//   fields->identity == "Orla Fenwickham"; fields->counts == {3, 18, 15, 10, 6, 2}
//
// RecordFields views the line's bytes (Windows-1252) and lives no longer
// than the line; ResultRecord is the compact copy a window keeps, with its
// texts in UTF-8 and its scores computed on demand by scoreCounts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scoring.h"

namespace qvox::results {

// Flags of a record beside the scoring flags of engine/scoring.h: the stored
// score is not the one the stored counts give (a hand-edited or damaged line).
enum RecordFlag : unsigned {
    kFlagRawMismatch = 1u << 8,
    kFlagAdjustedMismatch = 1u << 9,
};

struct RecordFields {
    std::string_view identity;  // bytes, may be empty
    std::string_view rawText;   // the stored scores, as written
    std::string_view adjustedText;
    std::string_view label;
    std::int32_t raw = 0;
    std::int32_t adjusted = 0;
    LevelCounts counts{};  // index = level; 0 is the pseudo-words
};

std::optional<RecordFields> parseRecord(std::string_view line);
// The same parse into fields the caller keeps from line to line: a reader of
// millions of lines should not build and zero a new struct for each. fields
// is left unspecified when the line is not a record.
bool parseRecordInto(std::string_view line, RecordFields& fields);

// The scoring flags of the counts plus the mismatch flags, for a record whose
// scores s = scoreCounts(counts) the caller has already computed.
unsigned recordFlags(const Scores& s, std::int32_t storedRaw, std::int32_t storedAdjusted);

// Flag names joined by ';' in a fixed order: over_20, fa_high,
// no_discrimination, raw_mismatch, adjusted_mismatch. Empty for none.
void appendFlagNames(std::string& out, unsigned flags);
std::string flagText(unsigned flags);

struct ResultRecord {
    std::int64_t line = 0;  // 1-based line number in its file
    std::string identity;   // UTF-8
    std::string label;      // UTF-8
    std::int32_t storedRaw = 0;
    std::int32_t storedAdjusted = 0;
    std::array<std::int16_t, kLevels> counts{};

    LevelCounts levelCounts() const;
    Scores scores() const { return scoreCounts(levelCounts()); }
    unsigned flags() const;
};

ResultRecord toResultRecord(const RecordFields& fields, std::int64_t line);

}  // namespace qvox::results
