// The results table as CSV, one row per record:
//
//   file,line,identity,raw,adjusted,word_list,c1,c2,c3,c4,c5,c0,hits,
//   false_alarms,h,f,h_minus_f,cfg,delta_m,isdt,correct_av,flags,
//   finished_utc,code,test_id,d_prime,c,a_prime,b_double_prime,se_h,se_f,
//   se_h_minus_f,rt_median_ms,rt_fast_share
//
// Columns added since the first of these rows stand after its last, code,
// so that a script reading columns by position reads the old ones where
// they always were; the score table marks which scores those are.
// raw and adjusted as stored in the line; every other score from the stored
// counts (scoreCounts); h..isdt with 4 decimals, correct_av with 2, an
// undefined score as an empty cell; flags joined by ';'. Text is decoded from
// Windows-1252 to UTF-8 and written as RFC 4180 fields with the formula guard
// of engine/csv.h. Rows end in CR LF, as RFC 4180 has it. finished_utc and
// code come from the item log (results/test_match.h); both are empty for a
// record whose test the log does not hold, and so are test_id (in logs with
// test ids) and the response times: the median of the test's timed answers
// and the share of them under kFastAnswerMs. Where the test is known the
// identity is its name as the log keeps it (as typed in logs with test ids).
// se_h, se_f and se_h_minus_f are binomial standard errors from the counts:
// sqrt(h(1-h)/100), sqrt(f(1-f)/20) and the root of their squares' sum.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "results/band_times.h"
#include "results/record.h"

namespace qvox::results {

void appendCsvHeader(std::string& out);

// fileField: the file's name as already made a CSV field (csvTextField), so
// that it is quoted once per file rather than once per row. The command
// line writes the same bytes faster through results/fast/csv_block_rows.h.
// test: what the item log adds to the row (below); all empty for a record
// without its test.
struct TestCells {
    std::string_view identity;  // the name as a CSV field (csvTextField); empty: the record's
    std::string_view test;      // "finished_utc,code,test_id" (testFieldsText)
    std::string_view times;     // "rt_median_ms,rt_fast_share" (timeFieldsText)
};
void appendCsvRow(std::string& out, std::string_view fileField, std::int64_t line, const RecordFields& record,
                  const TestCells& test = {});

// "finished_utc,code,test_id" of a matched test as three CSV fields.
std::string testFieldsText(std::string_view finishedUtc, std::int32_t code, std::string_view testId = {});

// "rt_median_ms,rt_fast_share" of a test's response times (NaN: none); both
// empty when none is timed.
std::string timeFieldsText(const float* rtMs, std::size_t count);

// The columns of the counted scores with decimals, each after its comma:
// Old is h..correct_av (before flags), Added is d_prime..se_h_minus_f
// (after test_id). Both row writers take them from here, the fast one once
// per value of h and f.
enum class ScoreColumns { Old, Added };
void appendScoreColumns(std::string& out, const Scores& counted, ScoreColumns columns);

// A Windows-1252 text as one UTF-8 CSV field.
void appendCsvText(std::string& out, std::string_view bytes);

// A UTF-8 text (a file name, a word list's label) as one CSV field.
std::string csvTextField(std::string_view utf8);

}  // namespace qvox::results
