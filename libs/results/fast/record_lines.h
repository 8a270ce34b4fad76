// The records among whole lines of a results file, each line parsed once,
// for the commands that read a large file in blocks (results/fast/line_blocks.h).
//
//   forEachRecordOfLines(bytes, firstLine,
//       [&](const RecordFields& r, const LineNumberText& line, bool ascii) { ... },   // most records
//       [&](std::int64_t line, const RecordFields& r) { ... },                        // the others
//       [&](const Problem& problem) { ... });
//
// Gives every record and every problem that a ResultsReader fed these bytes
// would give, in the same order and with the same line numbers (counted from
// firstLine). bytes begin at a line start and end after a line end or at the
// end of the file.
//
// A record is parsed from its end. Lines are short (the test writes some 60
// bytes), so each is looked at as one window of 64 bytes that ends where its
// text ends, with a bit per byte for digits, blanks, colons and the bytes a
// quick record cannot hold; every field's edge is then a highest set bit
// below some position, found without a loop or a branch that depends on the
// text. Those records go to the first function, with their line number as
// text; the identity and label hold no comma, quote, CR or NUL, and when
// ascii is true the identity holds no byte of 0x80 or above either. A line
// the window does not answer for (longer than the window, at a block's edge,
// with such a byte or a lone CR, or not a record at all) goes through a
// ResultsReader to the second function or as a problem: the window only
// ever takes a line the reader would take as the same record.
#pragma once

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "results/file_input.h"
#include "results/record.h"
#include "results/results_reader.h"

namespace qvox::results::fast {

// The line number as text, counted up a line at a time: only a carry past a
// 9 writes it anew.
class LineNumberText {
public:
    explicit LineNumberText(std::int64_t value) { set(value); }
    void set(std::int64_t value) {
        value_ = value;
        size_ = static_cast<std::size_t>(std::to_chars(text_, text_ + sizeof text_, value).ptr - text_);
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

namespace record_lines {

constexpr unsigned kWindow = 64;

struct WindowMasks {
    std::uint64_t digit = 0;
    std::uint64_t blank = 0;
    std::uint64_t colon = 0;
    std::uint64_t zero = 0;  // '0': a leading zero
    std::uint64_t hard = 0;  // CR, NUL, comma, quote: a line end, a refusal or a quoted field
    std::uint64_t high = 0;  // 0x80 and above: Windows-1252 letters to convert
};

inline WindowMasks windowMasks(const char* s) {
    WindowMasks m;
#ifdef __SSE2__
    const __m128i below0 = _mm_set1_epi8('0' - 1), above9 = _mm_set1_epi8('9' + 1);
    const __m128i blank = _mm_set1_epi8(' '), colon = _mm_set1_epi8(':'), zero = _mm_set1_epi8('0');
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
        m.zero |= bits(_mm_cmpeq_epi8(v, zero));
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
        if (c == '0') m.zero |= bit;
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

// The highest set bit of m; 0 for none.
inline unsigned highestBit(std::uint64_t m) {
    return 63u - static_cast<unsigned>(__builtin_clzll(m | 1));
}

// The value of the count of length 1 to 3 whose digits end just before bit
// end of the window (garbage for any other length: the caller's checks
// refuse the line). Reads the three bytes before end.
inline std::int32_t countBefore(const char* w, unsigned end, unsigned length) {
    const std::int32_t ones = w[end - 1] - '0', tens = w[end - 2] - '0', hundreds = w[end - 3] - '0';
    return ones + (length > 1 ? 10 * tens : 0) + (length > 2 ? 100 * hundreds : 0);
}

// The six counts at the end of a line, "c1 c2 c3 c4 c5: c0" with its last
// digit just before bit end: the seven bytes that are not digits, taken
// from the right, must be the blanks and the colon between them, each count
// 1 to 3 digits with no leading zero. Gives the blank before c1.
inline unsigned takeCounts(const char* w, const WindowMasks& in, std::uint64_t notDigit, unsigned end,
                           LevelCounts& counts, bool& ok) {
    std::uint64_t left = notDigit & bitsBelow(end);
    unsigned separator[7];  // the blank before c0, the colon, the blanks before c5 .. c1
    for (unsigned& at : separator) {
        at = highestBit(left);
        left &= ~(std::uint64_t{1} << at);
    }
    const unsigned before0 = separator[0], colon = separator[1];
    const std::uint64_t blanks = (std::uint64_t{1} << before0) | (std::uint64_t{1} << separator[2]) |
                                 (std::uint64_t{1} << separator[3]) | (std::uint64_t{1} << separator[4]) |
                                 (std::uint64_t{1} << separator[5]) | (std::uint64_t{1} << separator[6]);
    const std::uint64_t firsts = blanks << 1;  // each count's first digit
    const std::uint64_t counted = ~bitsBelow(separator[6]) & bitsBelow(end);
    const std::uint64_t fourDigits = in.digit & (in.digit >> 1) & (in.digit >> 2) & (in.digit >> 3);
    ok &= (colon + 1 == before0) & bitAt(in.colon, colon) & ((in.blank & blanks) == blanks) &
          ((in.digit & firsts) == firsts) & ((in.zero & firsts & (in.digit >> 1)) == 0) & ((fourDigits & counted) == 0);
    counts[0] = countBefore(w, end, end - before0 - 1);
    unsigned next = colon;
    for (unsigned level = kLevels - 1, i = 2; level >= 1; --level, ++i) {
        counts[level] = countBefore(w, next, next - separator[i] - 1);
        next = separator[i];
    }
    return separator[6];
}

}  // namespace record_lines

template <class OnQuick>
void forEachRecordOfLines(std::string_view bytes, std::int64_t firstLine, OnQuick&& quick, const RecordHandler& onRecord,
                          const ProblemHandler& onProblem) {
    using namespace record_lines;
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    LineNumberText number(firstLine);
    // The reader numbers the lines it is given from 1; offset makes them the file's.
    std::int64_t offset = 0;
    ResultsReader reader([&](std::int64_t line, const RecordFields& record) { onRecord(line + offset, record); },
                         [&](const Problem& problem) { onProblem(Problem{problem.line + offset, problem.reason}); });
    auto toReader = [&](const char* from, const char* to) {
        offset = number.value() - (reader.lines() + 1);
        for (std::string_view rest(from, static_cast<std::size_t>(to - from)); !rest.empty();) {
            const std::size_t piece = std::min(rest.size(), kReadChunkBytes);
            reader.feed(rest.substr(0, piece));
            rest.remove_prefix(piece);
        }
        number.set(reader.lines() + 1 + offset);
    };

    RecordFields fields;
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
        const WindowMasks in{m.digit & inLine, m.blank & inLine, m.colon & inLine, m.zero & inLine, m.hard & inLine,
                             m.high & inLine};
        const std::uint64_t notDigit = ~in.digit;
        bool ok = in.hard == 0;
        // The one blank the test writes after the last count.
        const unsigned at = kWindow - (bitAt(in.blank, kWindow - 1) ? 1u : 0u);
        // The label follows the last ": " before the blank ahead of c1.
        const unsigned restEnd = takeCounts(w, in, notDigit, at, fields.counts, ok);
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
        fields.identity = std::string_view(p, static_cast<std::size_t>(w + raw.start - 2 - p));
        fields.rawText = std::string_view(w + raw.start, raw.length);
        fields.adjustedText = std::string_view(w + adjusted.start, adjusted.length);
        fields.label = std::string_view(w + labelColon + 2, restEnd - (labelColon + 2));
        fields.raw = raw.value;
        fields.adjusted = adjusted.value;
        quick(static_cast<const RecordFields&>(fields), static_cast<const LineNumberText&>(number),
              (in.high & bitsBelow(raw.start)) == 0);
        number.next();
        p = lf + 1;
    }
    toReader(p, end);
    reader.finish();
}

}  // namespace qvox::results::fast
