#include "results/csv_rows.h"

#include <optional>

#include "engine/codepage.h"
#include "engine/csv.h"
#include "results/number_text.h"

namespace qvox::results {
namespace {

void appendInteger(std::string& out, std::int64_t value) {
    char digits[24];
    int count = 0;
    const bool negative = value < 0;
    auto magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) out.push_back('-');
    while (count > 0) out.push_back(digits[--count]);
}

void appendOptional(std::string& out, const std::optional<double>& value, int decimals) {
    if (value) appendFixed(out, *value, decimals);
}

bool isAscii(std::string_view bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

void appendCsvHeader(std::string& out) {
    out.append(
        "file,line,identity,raw,adjusted,word_list,c1,c2,c3,c4,c5,c0,hits,false_alarms,"
        "h,f,h_minus_f,cfg,delta_m,isdt,correct_av,flags\r\n");
}

void appendCsvText(std::string& out, std::string_view bytes) {
    // ASCII is the same in both encodings, and the quoting and the formula
    // guard look only at ASCII characters: most identities need no copy.
    if (isAscii(bytes)) csv::appendField(out, bytes);
    else csv::appendField(out, codepage::toUtf8(bytes));
}

std::string csvTextField(std::string_view utf8) {
    std::string field;
    csv::appendField(field, utf8);
    return field;
}

void appendCsvRow(std::string& out, std::string_view fileField, std::int64_t line, const RecordFields& record) {
    const Scores s = scoreCounts(record.counts);
    out.append(fileField).push_back(',');
    appendInteger(out, line);
    out.push_back(',');
    appendCsvText(out, record.identity);
    out.push_back(',');
    out.append(record.rawText).push_back(',');
    out.append(record.adjustedText).push_back(',');
    appendCsvText(out, record.label);
    for (int level : {1, 2, 3, 4, 5, 0}) {
        out.push_back(',');
        appendInteger(out, record.counts[static_cast<std::size_t>(level)]);
    }
    out.push_back(',');
    appendInteger(out, s.hits);
    out.push_back(',');
    appendInteger(out, s.falseAlarms);
    out.push_back(',');
    appendFixed(out, s.h, 4);
    out.push_back(',');
    appendFixed(out, s.f, 4);
    out.push_back(',');
    appendFixed(out, s.hMinusF, 4);
    out.push_back(',');
    appendOptional(out, s.cfg, 4);
    out.push_back(',');
    appendOptional(out, s.deltaM, 4);
    out.push_back(',');
    appendOptional(out, s.isdt, 4);
    out.push_back(',');
    appendFixed(out, s.correctAv, 2);
    out.push_back(',');
    appendFlagNames(out, recordFlags(s, record.raw, record.adjusted));
    out.append("\r\n");
}

}  // namespace qvox::results
