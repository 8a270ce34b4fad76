#include "results/csv_rows.h"

#include <array>
#include <bit>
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
#include "results/line_blocks.h"
#include "results/results_reader.h"
#include "results/number_text.h"
#include "results/whole_scores.h"
#include "results/score_table.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qvox::results {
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

// The counted scores with decimals (h .. correct_av), in the table's order;
// an undefined one is an empty cell.
void appendScoreColumns(std::string& out, const Scores& s) {
    bool first = true;
    for (const ScoreInfo& info : scoreTable()) {
        if (info.stored || info.decimals == 0) continue;
        if (!first) out.push_back(',');
        first = false;
        appendScoreText(out, info, s, 0, 0);
    }
}

// The columns h..correct_av follow from h and f alone, which take 101 and 21
// values (whole hundredths and twentieths): each of their texts is made once,
// not once per row, and kept with its length in one cache line, so that a
// row costs one line of memory for them. Any thread may make a text; one
// claims the entry and fills it, another meanwhile makes its own copy.
struct CellText {
    std::atomic<std::uint8_t> state{0};  // kEmpty, kFilling, or the text's length + kReady
    char bytes[63];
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
    appendScoreColumns(spare, cellScores(cell));
    if (spare.size() <= kCellTextBytes && state == kEmpty &&
        entry.state.compare_exchange_strong(state, kFilling, std::memory_order_relaxed)) {
        std::memcpy(entry.bytes, spare.data(), spare.size());
        entry.state.store(static_cast<std::uint8_t>(spare.size() + kReady), std::memory_order_release);
    }
    return spare;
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
    *p++ = ',';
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

}  // namespace

void appendCsvHeader(std::string& out) {
    static const std::string header = [] {
        std::string h = "file,line,identity";
        for (const ScoreInfo& info : scoreTable())
            if (info.stored) h.append(",").append(info.csvName);
        h.append(",word_list");
        for (const int level : {1, 2, 3, 4, 5, 0}) h.append(",c").append(std::to_string(level));
        for (const ScoreInfo& info : scoreTable())
            if (!info.stored) h.append(",").append(info.csvName);
        return h.append(",flags,finished_utc,code\r\n");
    }();
    out.append(header);
}

void appendCsvText(std::string& out, std::string_view bytes) {
    if (isPlain(bytes)) out.append(bytes);
    else csv::appendField(out, codepage::toUtf8(bytes));
}

std::string csvTextField(std::string_view utf8) {
    std::string field;
    csv::appendField(field, utf8);
    return field;
}

std::string testFieldsText(std::string_view finishedUtc, std::int32_t code) {
    std::string text;
    csv::appendField(text, finishedUtc);
    text.push_back(',');
    text.append(std::to_string(code));
    return text;
}

std::size_t csvRowBound(std::string_view fileField, const RecordFields& record, std::string_view testFields) {
    return fileField.size() + testFields.size() + csvTextBound(record.identity) + record.rawText.size() + record.adjustedText.size() +
           csvTextBound(record.label) + kRowNumbersBound;
}

char* writeCsvRow(char* p, std::string_view fileField, std::int64_t line, const RecordFields& record,
                  std::string_view testFields) {
    p = put(p, fileField);
    *p++ = ',';
    p = putInteger(p, line);
    *p++ = ',';
    p = putCsvText(p, record.identity);
    *p++ = ',';
    p = put(p, record.rawText);
    *p++ = ',';
    p = put(p, record.adjustedText);
    *p++ = ',';
    p = putLabel(p, record.label);
    p = putCountColumns(p, record.counts, record.raw, record.adjusted);
    *p++ = ',';
    if (testFields.empty()) *p++ = ',';
    else p = put(p, testFields);
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

void appendCsvRow(std::string& out, std::string_view fileField, std::int64_t line, const RecordFields& record,
                  std::string_view testFields) {
    const std::size_t start = out.size();
    out.resize(start + csvRowBound(fileField, record, testFields));
    char* const end = writeCsvRow(out.data() + start, fileField, line, record, testFields);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

// ---------------------------------------------------------------------------
// The rows of a block of a large file.
//
// A record is parsed from its end. Lines are short (the test writes some 60
// bytes), so each is looked at as one window of 64 bytes that ends where its
// text ends, with a bit per byte for digits, blanks, colons and the bytes a
// quick row cannot take; every field's edge is then a highest set bit below
// some position, found without a loop or a branch that depends on the text.
// A line the window does not answer for (longer than the window, at a
// block's edge, with a byte to quote, a lone CR, not a record at all) goes
// to a ResultsReader and writeCsvRow, which give every row its final form:
// the window only ever takes lines on which both agree.
namespace {

constexpr unsigned kWindow = 64;

struct WindowMasks {
    std::uint64_t digit = 0;
    std::uint64_t blank = 0;
    std::uint64_t colon = 0;
    std::uint64_t hard = 0;  // CR, NUL, comma, quote: a line end, a refusal or a quoted field
    std::uint64_t high = 0;  // 0x80 and above: Windows-1252 letters to convert
};

inline WindowMasks windowMasks(const char* s) {
    WindowMasks m;
#ifdef __SSE2__
    const __m128i below0 = _mm_set1_epi8('0' - 1), above9 = _mm_set1_epi8('9' + 1);
    const __m128i blank = _mm_set1_epi8(' '), colon = _mm_set1_epi8(':');
    const __m128i cr = _mm_set1_epi8('\r'), nul = _mm_setzero_si128();
    const __m128i comma = _mm_set1_epi8(','), quote = _mm_set1_epi8('"');
    for (unsigned i = 0; i < kWindow / 16; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * i));
        const auto bits = [i](__m128i match) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(match))) << (16 * i);
        };
        // Signed compares: bytes of 0x80 and above are negative, never digits.
        m.digit |= bits(_mm_and_si128(_mm_cmpgt_epi8(v, below0), _mm_cmplt_epi8(v, above9)));
        m.blank |= bits(_mm_cmpeq_epi8(v, blank));
        m.colon |= bits(_mm_cmpeq_epi8(v, colon));
        m.hard |= bits(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, nul)),
                                    _mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, quote))));
        m.high |= bits(v);
    }
#else
    for (unsigned i = 0; i < kWindow; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (c >= '0' && c <= '9') m.digit |= bit;
        if (c == ' ') m.blank |= bit;
        if (c == ':') m.colon |= bit;
        if (c == '\r' || c == 0 || c == ',' || c == '"') m.hard |= bit;
        if (c >= 0x80) m.high |= bit;
    }
#endif
    return m;
}

// Bits 0 .. n-1, for n of 0 to 64, without a branch.
inline std::uint64_t bitsBelow(unsigned n) {
    return ((std::uint64_t{2} << ((n - 1) & 63)) - 1) & (std::uint64_t{0} - static_cast<std::uint64_t>(n != 0));
}

// Bit i of mask, 0 for an i outside the window (a position before it).
inline bool bitAt(std::uint64_t mask, unsigned i) {
    return (i < 64) & static_cast<bool>((mask >> (i & 63)) & 1);
}

// The number whose digits end just before bit end of the window w, as
// takeNumber in record.cpp takes it: 1 to maxDigits digits, no leading zero
// but "0", after a blank (or ": " when colon); ok is cleared when it is not
// one. Bit 0 of notDigit must be set (the window begins before the line),
// and the 8 bytes before w must be readable.
struct Number {
    unsigned start = 0;  // its first digit
    unsigned length = 0;
    std::int32_t value = 0;
};

inline Number numberBefore(const char* w, const WindowMasks& in, std::uint64_t notDigit, unsigned end,
                           unsigned maxDigits, bool colon, bool& ok) {
    end = end <= kWindow ? end : 0;  // a position before the window, after a field that failed
    Number n;
    n.start = 64u - static_cast<unsigned>(__builtin_clzll((notDigit & bitsBelow(end)) | 1));
    n.length = end - n.start;
    ok &= (n.length - 1 < maxDigits) & ((n.length == 1) | (w[n.start] != '0')) & bitAt(in.blank, n.start - 1) &
          (!colon | bitAt(in.colon, n.start - 2));
    // The eight bytes that end with the number, those before it made zeros
    // (leading zeros), then the digits summed in pairs, fours and eights.
    std::uint64_t x;
    std::memcpy(&x, w + end - 8, 8);
    const unsigned kept = n.length < 8 ? n.length : 8;
    x &= ~bitsBelow(8 * (8 - kept)) & 0x0F0F0F0F0F0F0F0Full;
    x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFull;
    x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFull;
    x = (x * 10000 + (x >> 32)) & 0xFFFFFFFFull;
    n.value = static_cast<std::int32_t>(x);
    return n;
}

inline bool sameBytes(const char* a, const char* b, std::size_t n) {
    if (n >= 8 && n <= 16) {
        std::uint64_t a0, a1, b0, b1;
        std::memcpy(&a0, a, 8);
        std::memcpy(&b0, b, 8);
        std::memcpy(&a1, a + n - 8, 8);
        std::memcpy(&b1, b + n - 8, 8);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }
    return std::memcmp(a, b, n) == 0;
}

// The line number as text, counted up a line at a time: only a carry past a
// 9 writes it anew.
class LineNumberText {
public:
    explicit LineNumberText(std::int64_t value) { set(value); }
    void set(std::int64_t value) {
        value_ = value;
        size_ = static_cast<std::size_t>(putLargeInteger(text_, value) - text_);
    }
    void next() {
        ++value_;
        if (text_[size_ - 1] != '9') ++text_[size_ - 1];
        else set(value_);
    }
    std::int64_t value() const noexcept { return value_; }
    // Writes 24 bytes and keeps those of the number.
    char* put(char* p) const {
        std::memcpy(p, text_, sizeof text_);
        return p + size_;
    }

private:
    char text_[24] = {};
    std::size_t size_ = 0;
    std::int64_t value_ = 0;
};

// Room for any row of a line the window takes, its file's name aside: the
// identity and label, at most 64 bytes each, at three bytes of UTF-8 a byte.
constexpr std::size_t kWindowRowBound = 2 * (3 * kWindow + 3) + kRowNumbersBound + 64;

}  // namespace

void appendCsvRowsOfLines(std::string_view bytes, std::int64_t firstLine, std::string_view fileField, BlockOutput& out) {
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    LineNumberText number(firstLine);
    // Lines the window does not take, with their numbers set right.
    std::int64_t readerOffset = 0;
    ResultsReader reader(
        [&](std::int64_t line, const RecordFields& record) {
            out.text.commit(writeCsvRow(out.text.room(csvRowBound(fileField, record)), fileField, line + readerOffset, record));
        },
        [&](const Problem& problem) { out.problems.push_back(Problem{problem.line + readerOffset, problem.reason}); });
    auto toReader = [&](const char* from, const char* to) {
        readerOffset = number.value() - (reader.lines() + 1);
        for (std::string_view rest(from, static_cast<std::size_t>(to - from)); !rest.empty();) {
            const std::size_t piece = std::min(rest.size(), kReadChunkBytes);
            reader.feed(rest.substr(0, piece));
            rest.remove_prefix(piece);
        }
        number.set(reader.lines() + 1 + readerOffset);
    };

    std::string_view label;  // the last label seen, and its field
    std::string labelField;
    const char* p = begin;
    // Every load below stays inside the block: the last lines go to the reader.
    while (end - p >= static_cast<std::ptrdiff_t>(2 * kWindow)) {
        const char* lf = nullptr;
#ifdef __SSE2__
        for (const char* q = p; q < p + kWindow + 16; q += 16) {
            const auto m = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), _mm_set1_epi8('\n'))));
            if (m != 0) {
                lf = q + std::countr_zero(m);
                break;
            }
        }
#else
        lf = static_cast<const char*>(std::memchr(p, '\n', kWindow + 16));
#endif
        const char* textEnd = lf;
        if (lf != nullptr && lf != p && lf[-1] == '\r') --textEnd;
        const auto length = static_cast<unsigned>(lf ? textEnd - p : 0);
        // The window starts before the line (its bit 0 is never the line's)
        // and has 8 readable bytes before it.
        if (lf == nullptr || length == 0 || length >= kWindow || textEnd - begin < static_cast<std::ptrdiff_t>(kWindow + 8)) {
            const char* next = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            next = next ? next + 1 : end;
            toReader(p, next);
            p = next;
            continue;
        }

        const char* const w = textEnd - kWindow;
        const WindowMasks m = windowMasks(w);
        const std::uint64_t inLine = ~bitsBelow(kWindow - length);
        const WindowMasks in{m.digit & inLine, m.blank & inLine, m.colon & inLine, m.hard & inLine, m.high & inLine};
        const std::uint64_t notDigit = ~in.digit;
        bool ok = in.hard == 0;
        // The one blank the test writes after the last count.
        unsigned at = kWindow - (bitAt(in.blank, kWindow - 1) ? 1u : 0u);
        LevelCounts counts{};
        Number n = numberBefore(w, in, notDigit, at, 3, true, ok);
        counts[0] = n.value;
        for (int level = kLevels - 1; level >= 1; --level) {
            n = numberBefore(w, in, notDigit, n.start - (level == kLevels - 1 ? 2 : 1), 3, false, ok);
            counts[static_cast<std::size_t>(level)] = n.value;
        }
        // The label follows the last ": " before the blank ahead of c1.
        const unsigned restEnd = n.start - 1;
        const std::uint64_t colonBlank = in.colon & (in.blank >> 1) & bitsBelow(restEnd - 1);
        ok &= restEnd >= 2 && restEnd <= kWindow && colonBlank != 0;
        const unsigned labelColon = 63u - static_cast<unsigned>(std::countl_zero(colonBlank | 1));
        const Number adjusted = numberBefore(w, in, notDigit, labelColon, 6, true, ok);
        const Number raw = numberBefore(w, in, notDigit, adjusted.start - 2, 6, true, ok);
        if (!ok) {
            toReader(p, lf + 1);
            p = lf + 1;
            continue;
        }
        const std::string_view identity(p, static_cast<std::size_t>(w + raw.start - 2 - p));
        const std::string_view lineLabel(w + labelColon + 2, restEnd - (labelColon + 2));

        char* o = out.text.room(fileField.size() + kWindowRowBound);
        o = put(o, fileField);
        *o++ = ',';
        o = number.put(o);
        *o++ = ',';
        if (csv::needsFormulaGuard(identity)) {
            o = putCsvText(o, identity);
        } else if ((in.high & bitsBelow(raw.start)) == 0) {
            std::memcpy(o, identity.data(), kWindow);
            o += identity.size();
        } else {
            o = putConverted(o, identity);
        }
        *o++ = ',';
        std::memcpy(o, w + raw.start, 8);
        o += raw.length;
        *o++ = ',';
        std::memcpy(o, w + adjusted.start, 8);
        o += adjusted.length;
        *o++ = ',';
        if (lineLabel.size() != label.size() || !sameBytes(lineLabel.data(), label.data(), label.size())) {
            label = lineLabel;
            labelField.clear();
            appendCsvText(labelField, label);
        }
        o = put(o, labelField);
        o = putCountColumns(o, counts, raw.value, adjusted.value);
        std::memcpy(o, ",,\r\n", 4);
        out.text.commit(o + 4);
        number.next();
        p = lf + 1;
    }
    toReader(p, end);
    reader.finish();
}

}  // namespace qvox::results
