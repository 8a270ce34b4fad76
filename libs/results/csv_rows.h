// The results table as CSV, one row per record:
//
//   file,line,identity,raw,adjusted,word_list,c1,c2,c3,c4,c5,c0,hits,
//   false_alarms,h,f,h_minus_f,cfg,delta_m,isdt,correct_av,flags
//
// raw and adjusted as stored in the line; every other score from the stored
// counts (scoreCounts); h..isdt with 4 decimals, correct_av with 2, an
// undefined score as an empty cell; flags joined by ';'. Text is decoded from
// Windows-1252 to UTF-8 and written as RFC 4180 fields with the formula guard
// of engine/csv.h. Rows end in CR LF, as RFC 4180 has it. finished_utc and
// code come from the item log (results/test_match.h); both are empty for a
// record whose test the log does not hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "results/record.h"

namespace qvox::results {

void appendCsvHeader(std::string& out);

// fileField: the file's name as already made a CSV field (csvTextField), so
// that it is quoted once per file rather than once per row. The command
// line writes the same bytes faster through results/fast/csv_block_rows.h.
// testFields: the last two columns, "finished_utc,code" as CSV text
// (testFieldsText); empty for a record without its test.
void appendCsvRow(std::string& out, std::string_view fileField, std::int64_t line, const RecordFields& record,
                  std::string_view testFields = {});

// "finished_utc,code" of a matched test as two CSV fields.
std::string testFieldsText(std::string_view finishedUtc, std::int32_t code);

// A Windows-1252 text as one UTF-8 CSV field.
void appendCsvText(std::string& out, std::string_view bytes);

// A UTF-8 text (a file name, a word list's label) as one CSV field.
std::string csvTextField(std::string_view utf8);

}  // namespace qvox::results
