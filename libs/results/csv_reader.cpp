#include "results/csv_reader.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <bit>
#include <cstring>

namespace qvox::results {

void CsvReader::addChar(char c) {
    if (rowBytes_ > kMaxCsvRowBytes) return;
    if (++rowBytes_ > kMaxCsvRowBytes) {
        // Too long to hold: the row is dropped, and its memory with it.
        malformed_ = true;
        std::vector<std::string>().swap(fields_);
        fieldCount_ = 0;
        return;
    }
    if (fieldCount_ == fields_.size()) fields_.emplace_back();
    fields_[fieldCount_].push_back(c);
}

void CsvReader::endField() {
    if (rowBytes_ <= kMaxCsvRowBytes) {
        if (fieldCount_ == fields_.size()) fields_.emplace_back();
        ++fieldCount_;
    }
    state_ = State::FieldStart;
}

void CsvReader::endRow(const CsvRowHandler& onRow) {
    endField();
    views_.assign(fields_.begin(), fields_.begin() + static_cast<std::ptrdiff_t>(fieldCount_));
    onRow(CsvRow{rowLine_, std::span<const std::string_view>(views_.data(), views_.size()), malformed_});
    for (std::size_t i = 0; i < fieldCount_; ++i) fields_[i].clear();
    fieldCount_ = 0;
    malformed_ = false;
    rowBytes_ = 0;
    rowStarted_ = false;
}

// Keeps the line count for a line break at c (CR or LF) inside a quoted field.
void CsvReader::lineBreak(char c) {
    if (c == '\n' && afterCr_) {
        afterCr_ = false;
        return;
    }
    ++line_;
    afterCr_ = c == '\r';
}

bool CsvReader::atRowStart() const noexcept {
    return state_ == State::FieldStart && !rowStarted_ && fieldCount_ == 0 && !afterCr_ && !malformed_ &&
           rowBytes_ == 0;
}

// Most rows of a log are one line with no quote: those are cut at their
// commas where they lie, which gives the fields the byte-by-byte reading
// would. Returns where the first other row (or an unfinished line) begins.
const char* CsvReader::takePlainRows(const char* p, const char* const end, const CsvRowHandler& onRow) {
    while (p != end) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (lf == nullptr) return p;
        const char* stop = lf;
        if (stop != p && stop[-1] == '\r') --stop;
        if (static_cast<std::size_t>(stop - p) > kMaxCsvRowBytes) return p;
        // One pass over the line's bytes: its commas, and whether it holds a
        // quote or a CR that the byte-by-byte reading must judge. Fields are
        // short, so a call of memchr for each would cost more than this.
        views_.clear();
        const char* field = p;
        const char* q = p;
#ifdef __SSE2__
        // Sixteen bytes at a time: a row has a comma every few bytes, and a
        // test and a branch for each byte cost more than the row's use.
        const __m128i comma = _mm_set1_epi8(','), quote = _mm_set1_epi8('"'), cr = _mm_set1_epi8('\r');
        for (; stop - q >= 16; q += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, cr))) != 0) return p;
            for (auto commas = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma))); commas != 0;
                 commas &= commas - 1) {
                const char* at = q + std::countr_zero(commas);
                views_.emplace_back(field, static_cast<std::size_t>(at - field));
                field = at + 1;
            }
        }
#endif
        for (; q != stop; ++q) {
            const char c = *q;
            if (c == ',') {
                views_.emplace_back(field, static_cast<std::size_t>(q - field));
                field = q + 1;
            } else if (c == '"' || c == '\r') {
                return p;
            }
        }
        views_.emplace_back(field, static_cast<std::size_t>(stop - field));
        onRow(CsvRow{rowLine_, std::span<const std::string_view>(views_.data(), views_.size()), false});
        rowLine_ = ++line_;
        p = lf + 1;
    }
    return p;
}

void CsvReader::feed(std::string_view bytes, const CsvRowHandler& onRow) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p != end) {
        if (atRowStart()) {
            p = takePlainRows(p, end, onRow);
            if (p == end) return;
        }
        // Byte by byte to the end of this row.
        do step(*p++, onRow);
        while (p != end && !atRowStart());
    }
}

void CsvReader::step(const char c, const CsvRowHandler& onRow) {
    const bool isBreak = c == '\r' || c == '\n';
    if (isBreak && state_ == State::Quoted && !lineBreaksInQuotes_) {
        malformed_ = true;
        state_ = State::AfterQuoted;
    }
    if (state_ != State::Quoted) {
        if (isBreak) {
            // The LF of a CR LF that has already ended the row.
            if (c == '\n' && afterCr_) {
                afterCr_ = false;
                return;
            }
            lineBreak(c);
            endRow(onRow);
            rowLine_ = line_;
            return;
        }
        afterCr_ = false;
    }
    rowStarted_ = true;
    switch (state_) {
    case State::FieldStart:
        if (c == '"') state_ = State::Quoted;
        else if (c == ',') endField();
        else {
            addChar(c);
            state_ = State::Unquoted;
        }
        break;
    case State::Unquoted:
        if (c == ',') endField();
        else {
            if (c == '"') malformed_ = true;
            addChar(c);
        }
        break;
    case State::Quoted:
        if (c == '"') {
            state_ = State::QuoteInQuoted;
        } else {
            if (isBreak) lineBreak(c);
            else afterCr_ = false;
            addChar(c);
        }
        break;
    case State::QuoteInQuoted:
        if (c == '"') {
            addChar('"');
            state_ = State::Quoted;
        } else if (c == ',') {
            endField();
        } else {
            malformed_ = true;
            addChar(c);
            state_ = State::AfterQuoted;
        }
        break;
    case State::AfterQuoted:
        if (c == ',') endField();
        else addChar(c);
        break;
    }
}

void CsvReader::finish(const CsvRowHandler& onRow) {
    if (state_ == State::Quoted) malformed_ = true;
    if (rowStarted_ || fieldCount_ > 0 || state_ != State::FieldStart) endRow(onRow);
    state_ = State::FieldStart;
    afterCr_ = false;
}

}  // namespace qvox::results
