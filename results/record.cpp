#include "results/record.h"

#include <array>
#include <cstring>
#include <utility>

#include "engine/codepage.h"

namespace qvox::results {
namespace {

constexpr std::size_t kCountDigits = 3;  // a test has 120 items
constexpr std::size_t kScoreDigits = 6;  // 999 x 5 bands x 50 still fits

bool parseDecimal(std::string_view text, std::size_t maxDigits, std::int32_t& value) {
    if (text.empty() || text.size() > maxDigits) return false;
    if (text.size() > 1 && text[0] == '0') return false;
    std::int32_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// Splits text at its last occurrence of separator: head before it, tail after.
bool splitLast(std::string_view& head, std::string_view& tail, std::string_view separator) {
    const std::size_t at = head.rfind(separator);
    if (at == std::string_view::npos) return false;
    tail = head.substr(at + separator.size());
    head = head.substr(0, at);
    return true;
}

}  // namespace

std::optional<RecordFields> parseRecord(std::string_view line) {
    if (std::memchr(line.data(), '\0', line.size()) != nullptr) return std::nullopt;
    if (!line.empty() && line.back() == ' ') line.remove_suffix(1);

    RecordFields r;
    std::string_view rest = line;
    std::string_view text;
    std::int32_t value = 0;
    if (!splitLast(rest, text, ": ") || !parseDecimal(text, kCountDigits, value)) return std::nullopt;
    r.counts[0] = value;
    for (int level = kLevels - 1; level >= 1; --level) {
        if (!splitLast(rest, text, " ") || !parseDecimal(text, kCountDigits, value)) return std::nullopt;
        r.counts[static_cast<std::size_t>(level)] = value;
    }
    if (!splitLast(rest, r.label, ": ")) return std::nullopt;
    if (!splitLast(rest, r.adjustedText, ": ") || !parseDecimal(r.adjustedText, kScoreDigits, r.adjusted))
        return std::nullopt;
    if (!splitLast(rest, r.rawText, ": ") || !parseDecimal(r.rawText, kScoreDigits, r.raw)) return std::nullopt;
    r.identity = rest;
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
            const unsigned set = (combination & 1 ? kFlagOver20 : 0u) |
                                 (combination & 2 ? kFlagFalseAlarmsHigh : 0u) |
                                 (combination & 4 ? kFlagNoDiscrimination : 0u);
            for (const std::string& name : flagNames(set)) {
                if (!names[combination].empty()) names[combination].push_back(';');
                names[combination].append(name);
            }
        }
        return names;
    }();
    const unsigned combination = (flags & kFlagOver20 ? 1u : 0u) | (flags & kFlagFalseAlarmsHigh ? 2u : 0u) |
                                 (flags & kFlagNoDiscrimination ? 4u : 0u);
    const std::string& scoring = kScoringNames[combination];
    out.append(scoring);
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

unsigned ResultRecord::flags() const { return recordFlags(scores(), storedRaw, storedAdjusted); }

ResultRecord toResultRecord(const RecordFields& fields, std::int64_t line) {
    ResultRecord record;
    record.line = line;
    record.identity = codepage::toUtf8(fields.identity);
    record.label = codepage::toUtf8(fields.label);
    record.storedRaw = fields.raw;
    record.storedAdjusted = fields.adjusted;
    for (std::size_t level = 0; level < record.counts.size(); ++level)
        record.counts[level] = static_cast<std::int16_t>(fields.counts[level]);
    return record;
}

}  // namespace qvox::results
