/*
 * A streaming CSV reader: feed takes bytes in any chunks and calls the handler once per row with
 * its line, its fields and whether it was malformed; finish delivers a last row that has no line
 * end. One-line rows with no quote are cut whole by takePlainRows, and everything else goes
 * through step, a state machine over the field states. fields_ is reused across rows, so its
 * strings keep their capacity, and fieldCount_ says how many belong to the current row.
 */
#include "results/csv_reader.h"

#include <cstring>

namespace qvox::results {

void CsvReader::addChar(char c) {
    // Once a row passes kMaxCsvRowBytes, rowBytes_ rests one past the limit and every further byte
    // is ignored.
    if (rowBytes_ > kMaxCsvRowBytes) return;
    if (++rowBytes_ > kMaxCsvRowBytes) {
        // Too long to hold: the row is dropped, and its memory with it.
        malformed_ = true;
        std::vector<std::string>().swap(fields_);
        fieldCount_ = 0;
        return;
    }
    // A slot is added only when this row has more fields than any earlier row.
    if (fieldCount_ == fields_.size()) fields_.emplace_back();
    fields_[fieldCount_].push_back(c);
}

void CsvReader::endField() {
    // A dropped row gains no fields, so it reaches the handler with none, marked malformed.
    if (rowBytes_ <= kMaxCsvRowBytes) {
        if (fieldCount_ == fields_.size()) fields_.emplace_back();
        ++fieldCount_;
    }
    state_ = State::FieldStart;
}

void CsvReader::endRow(const CsvRowHandler& onRow) {
    endField();
    // The span points into fields_ and is valid only during the call, because the strings are
    // cleared just after it.
    onRow(CsvRow{rowLine_, std::span<const std::string>(fields_.data(), fieldCount_), malformed_});
    for (std::size_t i = 0; i < fieldCount_; ++i) fields_[i].clear();
    fieldCount_ = 0;
    malformed_ = false;
    rowBytes_ = 0;
    rowStarted_ = false;
}

// Keeps the line count for a line break at c (CR or LF) inside a quoted field.
void CsvReader::lineBreak(char c) {
    // An LF right after a CR belongs to the same break, so CR LF counts one line.
    if (c == '\n' && afterCr_) {
        afterCr_ = false;
        return;
    }
    ++line_;
    afterCr_ = c == '\r';
}

bool CsvReader::atRowStart() const noexcept {
    // True only between rows with nothing pending, not even a CR whose LF may still come; only
    // then may takePlainRows take over.
    return state_ == State::FieldStart && !rowStarted_ && fieldCount_ == 0 && !afterCr_ && !malformed_ &&
           rowBytes_ == 0;
}

// Most rows of a log are one line with no quote: those are cut at their
// commas where they lie, which gives the fields the byte-by-byte reading
// would. Returns where the first other row (or an unfinished line) begins.
const char* CsvReader::takePlainRows(const char* p, const char* const end, const CsvRowHandler& onRow) {
    while (p != end) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        // A line without its LF yet may go on in the next chunk, so it is left to step, which
        // keeps partial state.
        if (lf == nullptr) return p;
        const char* stop = lf;
        if (stop != p && stop[-1] == '\r') --stop;
        const auto size = static_cast<std::size_t>(stop - p);
        // Rows that are too long or hold a quote or a lone CR are left to step.
        if (size > kMaxCsvRowBytes || std::memchr(p, '"', size) != nullptr || std::memchr(p, '\r', size) != nullptr)
            return p;
        std::size_t count = 0;
        for (const char* field = p;; ++count) {
            const auto* comma = static_cast<const char*>(std::memchr(field, ',', static_cast<std::size_t>(stop - field)));
            const char* fieldEnd = comma ? comma : stop;
            if (count == fields_.size()) fields_.emplace_back();
            fields_[count].assign(field, static_cast<std::size_t>(fieldEnd - field));
            if (!comma) break;
            field = comma + 1;
        }
        // There is one more field than commas: "a,,b" gives three fields, and an empty line gives
        // one empty field, as step would.
        ++count;
        onRow(CsvRow{rowLine_, std::span<const std::string>(fields_.data(), count), false});
        for (std::size_t i = 0; i < count; ++i) fields_[i].clear();
        // A plain row is one line, so the next row starts on the next line.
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
            // step then takes at least one byte, so the loop always advances.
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
    // When quotes may not span lines, a break closes the quoted field as malformed, and the code
    // below then ends the row.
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
            // The next row begins on the line this break has just counted.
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
        // A doubled quote is one literal quote: the field "a""b" gives a"b.
        if (c == '"') {
            addChar('"');
            state_ = State::Quoted;
        } else if (c == ',') {
            endField();
        } else {
            // Text after a closing quote, as in "a"b, is kept, but the row is marked malformed.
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
    // Input that ends inside quotes marks the last row malformed; input that ends right after a
    // line break emits no further row.
    if (state_ == State::Quoted) malformed_ = true;
    if (rowStarted_ || fieldCount_ > 0 || state_ != State::FieldStart) endRow(onRow);
    state_ = State::FieldStart;
    afterCr_ = false;
}

}  // namespace qvox::results
