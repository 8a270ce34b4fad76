/*
 * Parses one results line from the right. takeNumber first peels off c0, which follows ": ", then
 * the counts from the highest level down to level 1, each after one blank. splitLastColon then
 * cuts off the label, takeNumber takes the adjusted and raw scores, each after ": ", and what is
 * left is the identity. ResultRecord and recordFlags compare the stored scores with scoreCounts of
 * the counts. appendFlagNames turns the flag bits into names joined by ';'.
 */
#include "results/record.h"

#include <array>
#include <cstring>
#include <utility>

#include "engine/codepage.h"
#include "results/byte_scan.h"

namespace qvox::results {
namespace {

constexpr std::size_t kCountDigits = 3;  // a test has 120 items
constexpr std::size_t kScoreDigits = 6;  // 999 x 5 bands x 50 still fits

// Takes from the end of text a decimal number of 1 to maxDigits digits, with
// no leading zero unless it is "0", and the separator before it. Reads each
// byte once, backwards: records are parsed from the right.
enum class Separator {
    Blank,
    Colon
};  // " " or ": "

inline bool takeNumber(std::string_view& text, std::size_t maxDigits, Separator separator, std::int32_t& value,
                       std::string_view* digits = nullptr) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = end;
    while (p > begin && static_cast<unsigned char>(p[-1] - '0') <= 9) --p;
    const auto length = static_cast<std::size_t>(end - p);
    // Example: "07" fails on its leading zero and "0" passes; four digits fail as a count, where
    // maxDigits is 3.
    if (length == 0 || length > maxDigits || (length > 1 && *p == '0')) return false;
    std::int32_t v = 0;
    for (const char* d = p; d != end; ++d) v = v * 10 + (*d - '0');
    const std::size_t separatorSize = separator == Separator::Colon ? 2 : 1;
    // The size check comes first, so p[-1] is only read when a separator fits before the digits;
    // digits that start the text make the line no record.
    if (static_cast<std::size_t>(p - begin) < separatorSize || p[-1] != ' ') return false;
    if (separator == Separator::Colon && p[-2] != ':') return false;
    value = v;
    if (digits) *digits = std::string_view(p, length);
    // text is cut before the separator, so the next call reads the number that comes before it.
    text = std::string_view(begin, static_cast<std::size_t>(p - begin) - separatorSize);
    return true;
}

// Splits head at its last ": ": head keeps what lies before it, tail gets
// what follows it.
bool splitLastColon(std::string_view& head, std::string_view& tail) {
    // The scan runs from the end, so the label never holds ": ". blank stops at 1, which keeps
    // head[blank - 1] in range.
    for (std::size_t blank = head.size(); blank-- > 1;) {
        if (head[blank] != ' ' || head[blank - 1] != ':') continue;
        tail = head.substr(blank + 1);
        head = head.substr(0, blank - 1);
        return true;
    }
    return false;
}

}  // namespace

bool parseRecordInto(std::string_view line, RecordFields& r) {
    // Only one trailing blank is dropped. With two, takeNumber finds no digits at the end, and the
    // line fails.
    if (!line.empty() && line.back() == ' ') line.remove_suffix(1);

    std::string_view rest = line;
    std::int32_t count = 0;
    if (!takeNumber(rest, kCountDigits, Separator::Colon, count)) return false;
    r.counts[0] = count;
    for (int level = kLevels - 1; level >= 1; --level) {
        if (!takeNumber(rest, kCountDigits, Separator::Blank, count)) return false;
        r.counts[static_cast<std::size_t>(level)] = count;
    }
    // The label is whatever follows the last ": " before c1; an empty label passes.
    if (!splitLastColon(rest, r.label)) return false;
    if (!takeNumber(rest, kScoreDigits, Separator::Colon, r.adjusted, &r.adjustedText)) return false;
    if (!takeNumber(rest, kScoreDigits, Separator::Colon, r.raw, &r.rawText)) return false;
    // Only the last two ": " separators were taken, so the identity may still hold ": " itself.
    r.identity = rest;
    // Only the texts can hold a NUL; anywhere else it has failed the parse.
    return !holdsByte(r.identity, '\0') && !holdsByte(r.label, '\0');
}

std::optional<RecordFields> parseRecord(std::string_view line) {
    RecordFields r;
    if (!parseRecordInto(line, r)) return std::nullopt;
    return r;
}

unsigned recordFlags(const Scores& s, std::int32_t storedRaw, std::int32_t storedAdjusted) {
    unsigned flags = s.flags;
    if (s.raw != storedRaw) flags |= kFlagRawMismatch;
    if (s.adjusted != storedAdjusted) flags |= kFlagAdjustedMismatch;
    return flags;
}

void appendFlagNames(std::string& out, unsigned flags) {
    // The scoring flags' names come from the scoring module, once for each of
    // their eight combinations, so that no row allocates for them.
    static const std::array<std::string, 8> kScoringNames = [] {
        std::array<std::string, 8> names;
        for (unsigned combination = 0; combination < names.size(); ++combination) {
            // Bits 1, 2 and 4 of combination stand for over_20, fa_high and no_discrimination,
            // which gives the fixed name order.
            const unsigned set = (combination & 1 ? kFlagOver20 : 0u) | (combination & 2 ? kFlagFalseAlarmsHigh : 0u) |
                                 (combination & 4 ? kFlagNoDiscrimination : 0u);
            for (const std::string& name : flagNames(set)) {
                if (!names[combination].empty()) names[combination].push_back(';');
                names[combination].append(name);
            }
        }
        return names;
    }();
    // Example: kFlagOver20 | kFlagRawMismatch gives combination 1, so the over-20 name is written
    // and then ";raw_mismatch". Bits other than these five flags are ignored.
    const unsigned combination = (flags & kFlagOver20 ? 1u : 0u) | (flags & kFlagFalseAlarmsHigh ? 2u : 0u) |
                                 (flags & kFlagNoDiscrimination ? 4u : 0u);
    const std::string& scoring = kScoringNames[combination];
    out.append(scoring);
    // first says whether anything is written yet, so that a ';' goes only between names.
    bool first = scoring.empty();
    for (const auto& [flag, name] : {std::pair{kFlagRawMismatch, std::string_view("raw_mismatch")},
                                     std::pair{kFlagAdjustedMismatch, std::string_view("adjusted_mismatch")}}) {
        if (!(flags & flag)) continue;
        if (!first) out.push_back(';');
        out.append(name);
        first = false;
    }
}

std::string flagText(unsigned flags) {
    std::string text;
    appendFlagNames(text, flags);
    return text;
}

LevelCounts ResultRecord::levelCounts() const {
    LevelCounts result{};
    for (std::size_t level = 0; level < counts.size(); ++level) result[level] = counts[level];
    return result;
}

unsigned ResultRecord::flags() const {
    return recordFlags(scores(), storedRaw, storedAdjusted);
}

ResultRecord toResultRecord(const RecordFields& fields, std::int64_t line) {
    ResultRecord record;
    record.line = line;
    // fields only views the line's Windows-1252 bytes, so the texts are decoded into owned UTF-8
    // strings that outlive the line.
    record.identity = codepage::toUtf8(fields.identity);
    record.label = codepage::toUtf8(fields.label);
    record.storedRaw = fields.raw;
    record.storedAdjusted = fields.adjusted;
    for (std::size_t level = 0; level < record.counts.size(); ++level)
        record.counts[level] = static_cast<std::int16_t>(fields.counts[level]);
    return record;
}

}  // namespace qvox::results
