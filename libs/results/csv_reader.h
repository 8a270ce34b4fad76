// Reads RFC 4180 CSV as its bytes come, row by row. A row ends at CR LF, LF
// or CR outside quotes; a quoted field may hold commas, doubled quotes and
// line breaks. A row that breaks the rules (a quote inside an unquoted field,
// text after a closing quote, a quote left open at the end, more than
// kMaxCsvRowBytes) is delivered with malformed set, so that the reader can
// report it and go on with the next row. Blank lines give rows of one empty
// field, as the RFC has it.
//
//   CsvReader csv;
//   csv.feed(bytes, [](const CsvRow& row) { ... row.fields[2] ... });
//   csv.finish(onRow);
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qvox::results {

inline constexpr std::size_t kMaxCsvRowBytes = 1 << 20;

struct CsvRow {
    std::int64_t line = 0;  // the line the row starts on, from 1
    // Valid during the call only: most point into the bytes fed.
    std::span<const std::string_view> fields;
    bool malformed = false;
};

using CsvRowHandler = std::function<void(const CsvRow& row)>;

class CsvReader {
public:
    // lineBreaksInQuotes false: a line break ends the row even inside quotes,
    // and such a row is malformed. For files whose writer never puts a line
    // break in a field, so that one stray quote spoils one row, not the rest.
    explicit CsvReader(bool lineBreaksInQuotes = true) : lineBreaksInQuotes_(lineBreaksInQuotes) {}

    void feed(std::string_view bytes, const CsvRowHandler& onRow);
    void finish(const CsvRowHandler& onRow);

private:
    enum class State {
        FieldStart,
        Unquoted,
        Quoted,
        QuoteInQuoted,
        AfterQuoted
    };
    void endField();
    void endRow(const CsvRowHandler& onRow);
    void addChar(char c);
    void lineBreak(char c);
    void step(char c, const CsvRowHandler& onRow);
    bool atRowStart() const noexcept;
    const char* takePlainRows(const char* p, const char* end, const CsvRowHandler& onRow);

    // Fields of the row being read; the strings are reused from row to row,
    // so that a long log costs no allocation per field.
    std::vector<std::string> fields_;
    // What a row hands on: views of fields_, or of the bytes themselves for
    // a row on one line without quotes, which is then never copied.
    std::vector<std::string_view> views_;
    std::size_t fieldCount_ = 0;  // fields_[fieldCount_] is the field being read
    State state_ = State::FieldStart;
    std::int64_t line_ = 1;     // the line being read
    std::int64_t rowLine_ = 1;  // the line the current row started on
    std::size_t rowBytes_ = 0;
    bool malformed_ = false;
    bool afterCr_ = false;  // the last byte was a CR that ended a line
    bool rowStarted_ = false;
    bool lineBreaksInQuotes_ = true;
};

}  // namespace qvox::results
