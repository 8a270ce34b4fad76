// RFC 4180 fields for the CSV files users open in spreadsheets: the item log
// and the results reader's tables. Text is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace qvox::csv {

// Appends one field. A field that begins with '=', '+', '-', '@', a tab or a
// CR gets a leading "'" first, so that a spreadsheet shows it as text rather
// than running it as a formula; then a field holding a comma, a quote, CR or
// LF is quoted, with its quotes doubled.
void appendField(std::string& out, std::string_view text);

// Whether a field's text would run as a formula in a spreadsheet: it begins
// with '=', '+', '-', '@', a tab or a CR.
inline bool needsFormulaGuard(std::string_view text) {
    if (text.empty()) return false;
    const char c = text[0];
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// The same for a field that is known to be a number or a fixed word: no
// guard, since a negative number must stay a number.
inline void appendPlain(std::string& out, std::string_view text) {
    out.append(text);
}

}  // namespace qvox::csv
