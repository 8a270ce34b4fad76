#include "results/fast/csv_block_rows.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/codepage.h"
#include "engine/csv.h"
#include "results/byte_scan.h"
#include "results/file_input.h"
#include "results/fast/line_blocks.h"
#include "results/fast/record_lines.h"
#include "results/results_reader.h"
#include "results/number_text.h"
#include "results/whole_scores.h"
#include "results/csv_rows.h"
#include "results/score_table.h"

namespace qvox::results::fast {
namespace {

// Bytes of the row beside its texts: the line number, eight numbers, the
// score columns, the flags, commas and the line end, with room to spare.
constexpr std::size_t kRowNumbersBound = 512;
constexpr std::size_t kScoreColumnsBound = 256;  // of those 512

// Copies text to p. Most texts of a row are a few bytes long, and a call of
// memcpy for each costs more than the copy: those are copied inline.
// Up to 64 bytes (a file's name, the score columns) in pieces of a fixed
// size that the compiler copies in registers, overlapping at the end.
template <std::size_t Piece>
inline void copyOverlapping(char* p, const char* s, std::size_t n) {
    char head[Piece], tail[Piece];
    std::memcpy(head, s, Piece);
    std::memcpy(tail, s + n - Piece, Piece);
    std::memcpy(p, head, Piece);
    std::memcpy(p + n - Piece, tail, Piece);
}

[[gnu::always_inline]] inline char* put(char* p, std::string_view text) {
    const char* s = text.data();
    const std::size_t n = text.size();
    if (n < 4) {
        for (std::size_t i = 0; i < n; ++i) p[i] = s[i];
    } else if (n < 8) {
        copyOverlapping<4>(p, s, n);
    } else if (n <= 16) {
        copyOverlapping<8>(p, s, n);
    } else if (n <= 32) {
        copyOverlapping<16>(p, s, n);
    } else if (n <= 64) {
        copyOverlapping<32>(p, s, n);
    } else {
        std::memcpy(p, s, n);
    }
    return p + n;
}

// The digits of 0..999, then their number: counts and their sums are small.
const auto kSmallNumbers = [] {
    std::array<std::array<char, 4>, 1000> table{};
    for (int v = 0; v < 1000; ++v) {
        const std::string text = std::to_string(v);
        for (std::size_t i = 0; i < text.size(); ++i) table[v][i] = text[i];
        table[v][3] = static_cast<char>(text.size());
    }
    return table;
}();

// Two digits at a time, from the last: a line number of a large file.
[[gnu::noinline]] char* putLargeInteger(char* p, std::int64_t value) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    if (value < 0) {
        *p++ = '-';
        if (value == INT64_MIN) return put(p, "9223372036854775808");
        value = -value;
    }
    auto v = static_cast<std::uint64_t>(value);
    int digits = 1;
    for (std::uint64_t power = 10; digits < 19 && v >= power; power *= 10) ++digits;
    char* end = p + digits;
    char* at = end;
    while (v >= 100) {
        const auto pair = static_cast<std::size_t>(v % 100) * 2;
        v /= 100;
        *--at = kPairs[pair + 1];
        *--at = kPairs[pair];
    }
    if (v >= 10) {
        *--at = kPairs[v * 2 + 1];
        *--at = kPairs[v * 2];
    } else {
        *--at = static_cast<char>('0' + v);
    }
    return end;
}

inline char* putInteger(char* p, std::int64_t value) {
    if (value < 0 || value >= 1000) return putLargeInteger(p, value);
    const auto& entry = kSmallNumbers[static_cast<std::size_t>(value)];
    std::memcpy(p, entry.data(), 3);
    return p + entry[3];
}

// The columns ",h..correct_av" follow from h and f alone, which take 101 and 21
// values (whole hundredths and twentieths): each of their texts is made once,
// not once per row, and kept with its length in one cache line, so that a
// row costs one line of memory for them. Any thread may make a text; one
// claims the entry and fills it, another meanwhile makes its own copy.
struct CellText {
    std::atomic<std::uint8_t> state{0};  // kEmpty, kFilling, or the text's length + kReady
    char bytes[127];
};
constexpr std::uint8_t kEmpty = 0, kFilling = 1, kReady = 2;
constexpr std::size_t kCellTextBytes = sizeof(CellText::bytes);
static_assert(kCellTextBytes + kReady <= 255);

std::string_view scoreColumns(std::size_t cell) {
    static std::array<CellText, kScoreCells> cache;
    CellText& entry = cache[cell];
    std::uint8_t state = entry.state.load(std::memory_order_acquire);
    if (state >= kReady) return {entry.bytes, static_cast<std::size_t>(state - kReady)};
    thread_local std::string spare;  // the text until the next row of this thread
    spare.clear();
    appendScoreColumns(spare, cellScores(cell), ScoreColumns::Old);
    if (spare.size() <= kCellTextBytes && state == kEmpty &&
        entry.state.compare_exchange_strong(state, kFilling, std::memory_order_relaxed)) {
        std::memcpy(entry.bytes, spare.data(), spare.size());
        entry.state.store(static_cast<std::uint8_t>(spare.size() + kReady), std::memory_order_release);
    }
    return spare;
}

// ",d_prime..se_h_minus_f" follow from the cell too: made once for each.
std::string_view addedColumns(std::size_t cell) {
    static const std::vector<std::string> kTexts = [] {
        std::vector<std::string> texts(kScoreCells);
        for (std::size_t c = 0; c < kScoreCells; ++c)
            appendScoreColumns(texts[c], cellScores(c), ScoreColumns::Added);
        return texts;
    }();
    return kTexts[cell];
}

// The flags column for each of the 32 sets of flags a row can have.
std::string_view flagColumn(unsigned flags) {
    static const auto kTexts = [] {
        std::array<std::string, 32> texts;
        for (unsigned set = 0; set < texts.size(); ++set) {
            const unsigned flags = (set & 1 ? kFlagOver20 : 0u) | (set & 2 ? kFlagFalseAlarmsHigh : 0u) |
                                   (set & 4 ? kFlagNoDiscrimination : 0u) | (set & 8 ? kFlagRawMismatch : 0u) |
                                   (set & 16 ? kFlagAdjustedMismatch : 0u);
            appendFlagNames(texts[set], flags);
        }
        return texts;
    }();
    const unsigned set = (flags & kFlagOver20 ? 1u : 0u) | (flags & kFlagFalseAlarmsHigh ? 2u : 0u) |
                         (flags & kFlagNoDiscrimination ? 4u : 0u) | (flags & kFlagRawMismatch ? 8u : 0u) |
                         (flags & kFlagAdjustedMismatch ? 16u : 0u);
    return kTexts[set];
}

// Most texts are plain ASCII, the same in both encodings, with nothing to
// quote or guard: those are copied as they are.
const auto kNotPlain = [] {
    std::array<bool, 256> table{};
    for (int b = 0x80; b < 256; ++b) table[b] = true;
    for (const char c : {',', '"', '\r', '\n'}) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

// Whether eight bytes hold one that is not plain: a byte of 0x80 or more,
// or a comma, quote, CR or LF.
inline bool holdsNotPlain(std::uint64_t word) {
    return ((word & kEveryByteHigh) | bytesEqual(word, ',') | bytesEqual(word, '"') | bytesEqual(word, '\r') |
            bytesEqual(word, '\n')) != 0;
}

bool isPlain(std::string_view bytes) {
    if (csv::needsFormulaGuard(bytes)) return false;
    const char* s = bytes.data();
    const std::size_t n = bytes.size();
    if (n < 8) {
        bool plain = true;
        for (std::size_t i = 0; i < n; ++i) plain &= !kNotPlain[static_cast<unsigned char>(s[i])];
        return plain;
    }
    // Eight bytes at a time, the last word overlapping the one before.
    std::uint64_t word;
    for (std::size_t at = 0; at + 8 < n; at += 8) {
        std::memcpy(&word, s + at, 8);
        if (holdsNotPlain(word)) return false;
    }
    std::memcpy(&word, s + n - 8, 8);
    return !holdsNotPlain(word);
}

char* putField(char* p, std::string_view bytes) {
    std::string field;
    csv::appendField(field, codepage::toUtf8(bytes));
    return put(p, field);
}

// At most: each byte three in UTF-8 or two as a doubled quote, the guard and
// the two quotes.
std::size_t csvTextBound(std::string_view bytes) {
    return 3 * bytes.size() + 3;
}

// The UTF-8 bytes of each Windows-1252 byte, from the engine's code page.
struct Utf8Table {
    std::array<std::array<char, 3>, 256> bytes{};
    std::array<std::uint8_t, 256> sizes{};
    Utf8Table() {
        for (int b = 0; b < 256; ++b) {
            const std::string utf8 = codepage::toUtf8(std::string(1, static_cast<char>(b)));
            for (std::size_t i = 0; i < utf8.size(); ++i) bytes[b][i] = utf8[i];
            sizes[b] = static_cast<std::uint8_t>(utf8.size());
        }
    }
};

// A Windows-1252 text with nothing to quote or guard, in UTF-8.
char* putConverted(char* p, std::string_view bytes) {
    static const Utf8Table kUtf8;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        std::memcpy(p, kUtf8.bytes[b].data(), 3);
        p += kUtf8.sizes[b];
    }
    return p;
}

// Needs csvTextBound(bytes) bytes at p.
char* putCsvText(char* p, std::string_view bytes) {
    if (isPlain(bytes)) return put(p, bytes);
    // Quoting and the guard depend on ASCII characters only: a text that
    // needs neither is converted byte by byte in place.
    if (csv::needsFormulaGuard(bytes)) return putField(p, bytes);
    for (const char c : bytes)
        if (c == ',' || c == '"' || c == '\r' || c == '\n') return putField(p, bytes);
    return putConverted(p, bytes);
}

// Every record of a file names the same word list, as a rule: its field is
// made once and copied after that.
char* putLabel(char* p, std::string_view label) {
    thread_local std::string lastLabel, lastField;
    thread_local bool made = false;
    if (!made || label != lastLabel) {
        lastLabel.assign(label);
        lastField.clear();
        appendCsvText(lastField, label);
        made = true;
    }
    return put(p, lastField);
}

std::int64_t wholeCount(const WholeScores& w, Score score) {
    switch (score) {
    case Score::Hits: return w.hits;
    case Score::FalseAlarms: return w.falseAlarms;
    default: throw std::logic_error("a whole-number score the CSV rows do not count");
    }
}

// The whole-number counted scores (hits, false alarms) as the header has
// them, taken from the whole scores: no row pays for the fractional ones.
const std::vector<Score> kWholeColumns = [] {
    std::vector<Score> columns;
    for (const ScoreInfo& info : scoreTable())
        if (!info.stored && info.decimals == 0) columns.push_back(info.score);
    return columns;
}();
const bool kHitsThenFalseAlarms = kWholeColumns == std::vector<Score>{Score::Hits, Score::FalseAlarms};

// The columns from c1 to flags, each after its comma: all of them follow
// from the counts and the two stored scores.
[[gnu::always_inline]] inline char* putCountColumns(char* p, const LevelCounts& counts, std::int32_t raw,
                                                    std::int32_t adjusted) {
    const WholeScores w = wholeScores(counts);
    for (const int level : {1, 2, 3, 4, 5, 0}) {
        *p++ = ',';
        p = putInteger(p, counts[static_cast<std::size_t>(level)]);
    }
    if (kHitsThenFalseAlarms) {
        *p++ = ',';
        p = putInteger(p, w.hits);
        *p++ = ',';
        p = putInteger(p, w.falseAlarms);
    } else {
        for (const Score score : kWholeColumns) {
            *p++ = ',';
            p = putInteger(p, wholeCount(w, score));
        }
    }
    const std::string_view columns = scoreColumns(w.cell());
    // The scores are bounded (|delta_m| <= 101 at most), so their text is
    // far shorter; a longer one would overrun the row's room.
    if (columns.size() > kScoreColumnsBound) throw std::length_error("score columns longer than a row allows");
    p = put(p, columns);
    *p++ = ',';
    unsigned flags = w.flags;
    if (w.raw != raw) flags |= kFlagRawMismatch;
    if (w.adjusted != adjusted) flags |= kFlagAdjustedMismatch;
    return put(p, flagColumn(flags));
}

// The columns after flags: the test's (or three empty ones), the added
// scores and standard errors, the response times (or two empty ones), the
// line end.
[[gnu::always_inline]] inline char* putTail(char* p, const LevelCounts& counts, const TestCells& test) {
    *p++ = ',';
    if (test.test.empty()) {
        std::memcpy(p, ",,", 2);
        p += 2;
    } else {
        p = put(p, test.test);
    }
    p = put(p, addedColumns(wholeScores(counts).cell()));
    *p++ = ',';
    if (test.times.empty()) *p++ = ',';
    else p = put(p, test.times);
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

}  // namespace

std::size_t csvRowBound(std::string_view fileField, const RecordFields& record, const TestCells& test) {
    return fileField.size() + test.identity.size() + test.test.size() + test.times.size() +
           csvTextBound(record.identity) + record.rawText.size() + record.adjustedText.size() +
           csvTextBound(record.label) + kRowNumbersBound;
}

char* writeCsvRow(char* p, std::string_view fileField, std::int64_t line, const RecordFields& record,
                  const TestCells& test) {
    p = put(p, fileField);
    *p++ = ',';
    p = putInteger(p, line);
    *p++ = ',';
    p = test.identity.empty() ? putCsvText(p, record.identity) : put(p, test.identity);
    *p++ = ',';
    p = put(p, record.rawText);
    *p++ = ',';
    p = put(p, record.adjustedText);
    *p++ = ',';
    p = putLabel(p, record.label);
    p = putCountColumns(p, record.counts, record.raw, record.adjusted);
    return putTail(p, record.counts, test);
}

namespace {

// Room for any row of a record the window takes, its file's name aside: the
// identity and label, at most 64 bytes each, at three bytes of UTF-8 a byte.
constexpr std::size_t kWindowRowBound = 2 * (3 * record_lines::kWindow + 3) + kRowNumbersBound + 64;

}  // namespace

void appendCsvRowsOfLines(std::string_view bytes, std::int64_t firstLine, std::string_view fileField, BlockOutput& out) {
    // The last label seen, and its field: none at first.
    std::string_view label;
    std::string labelField;
    bool labelMade = false;
    forEachRecordOfLines(
        bytes, firstLine,
        [&](const RecordFields& r, const LineNumberText& line, bool ascii) {
            char* o = out.text.room(fileField.size() + kWindowRowBound);
            o = put(o, fileField);
            *o++ = ',';
            o = line.put(o);
            *o++ = ',';
            if (csv::needsFormulaGuard(r.identity)) {
                o = putCsvText(o, r.identity);
            } else if (ascii) {
                // The window's 64 bytes hold the identity and more.
                std::memcpy(o, r.identity.data(), record_lines::kWindow);
                o += r.identity.size();
            } else {
                o = putConverted(o, r.identity);
            }
            *o++ = ',';
            std::memcpy(o, r.rawText.data(), 8);
            o += r.rawText.size();
            *o++ = ',';
            std::memcpy(o, r.adjustedText.data(), 8);
            o += r.adjustedText.size();
            *o++ = ',';
            if (!labelMade || !sameBytes(r.label, label)) {
                labelMade = true;
                label = r.label;
                labelField.clear();
                appendCsvText(labelField, label);
            }
            o = put(o, labelField);
            o = putCountColumns(o, r.counts, r.raw, r.adjusted);
            out.text.commit(putTail(o, r.counts, {}));
        },
        [&](std::int64_t line, const RecordFields& record) {
            out.text.commit(writeCsvRow(out.text.room(csvRowBound(fileField, record)), fileField, line, record));
        },
        [&](const Problem& problem) { out.problems.push_back(problem); });
}

}  // namespace qvox::results::fast
