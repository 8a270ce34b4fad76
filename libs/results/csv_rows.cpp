/*
 * Builds the results CSV one row at a time. appendCsvHeader writes the column names and
 * appendCsvRow writes a record's cells in the same order, both walking scoreTable() and sorting
 * its scores with the same two predicates. Score cells come from appendScoreColumns, and text goes
 * through the code page and csv::appendField. The test and time cells arrive already made as CSV
 * text (testFieldsText, timeFieldsText), so a row only copies them.
 */
#include "results/csv_rows.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/codepage.h"
#include "engine/csv.h"
#include "results/number_text.h"
#include "results/score_table.h"

namespace qvox::results {

namespace {

// Hits and false alarms: the whole-number counted scores among the old columns.
bool isWholeCount(const ScoreInfo& info) {
    return !info.stored && !info.csvAtEnd && info.decimals == 0;
}

// Stored scores and whole counts have columns of their own. Any other score falls in Added when
// the table puts it at the end of the CSV, and in Old otherwise.
bool isInColumns(const ScoreInfo& info, ScoreColumns columns) {
    if (info.stored || info.decimals == 0) return false;
    return info.csvAtEnd == (columns == ScoreColumns::Added);
}

}  // namespace

void appendCsvHeader(std::string& out) {
    // Built on first use and kept. Its column order must match the cells appendCsvRow writes,
    // group by group.
    static const std::string header = [] {
        std::string h = "file,line,identity";
        for (const ScoreInfo& info : scoreTable())
            if (info.stored) h.append(",").append(info.csvName);
        h.append(",word_list");
        for (const int level : {1, 2, 3, 4, 5, 0}) h.append(",c").append(std::to_string(level));
        for (const ScoreInfo& info : scoreTable())
            if (isWholeCount(info)) h.append(",").append(info.csvName);
        for (const ScoreInfo& info : scoreTable())
            if (isInColumns(info, ScoreColumns::Old)) h.append(",").append(info.csvName);
        h.append(",flags,finished_utc,code,test_id");
        for (const ScoreInfo& info : scoreTable())
            if (isInColumns(info, ScoreColumns::Added)) h.append(",").append(info.csvName);
        return h.append(",se_h,se_f,se_h_minus_f,rt_median_ms,rt_fast_share\r\n");
    }();
    out.append(header);
}

void appendCsvRow(std::string& out, std::string_view fileField, std::int64_t line, const RecordFields& record,
                  const TestCells& test) {
    // Every score except the two stored ones is taken from the counts, not from the line.
    const Scores counted = scoreCounts(record.counts);
    out.append(fileField).append(",").append(std::to_string(line)).append(",");
    if (test.identity.empty()) appendCsvText(out, record.identity);
    else out.append(test.identity);
    // The stored scores as the line writes them, not as numbers: a hand-edited
    // "0100" stays what the file says.
    for (const ScoreInfo& info : scoreTable())
        if (info.stored) out.append(",").append(info.score == Score::Raw ? record.rawText : record.adjustedText);
    out.append(",");
    appendCsvText(out, record.label);
    for (const int level : {1, 2, 3, 4, 5, 0})
        out.append(",").append(std::to_string(record.counts[static_cast<std::size_t>(level)]));
    for (const ScoreInfo& info : scoreTable()) {
        if (!isWholeCount(info)) continue;
        out.append(",");
        appendScoreText(out, info, counted, record.raw, record.adjusted);
    }
    appendScoreColumns(out, counted, ScoreColumns::Old);
    out.append(",");
    appendFlagNames(out, recordFlags(counted, record.raw, record.adjusted));
    out.append(",");
    // An unmatched test gives ",,", which after the comma above makes the three empty cells
    // finished_utc, code and test_id.
    out.append(test.test.empty() ? std::string_view(",,") : test.test);
    appendScoreColumns(out, counted, ScoreColumns::Added);
    out.append(",");
    out.append(test.times.empty() ? std::string_view(",") : test.times);
    out.append("\r\n");
}

void appendScoreColumns(std::string& out, const Scores& counted, ScoreColumns columns) {
    for (const ScoreInfo& info : scoreTable()) {
        if (!isInColumns(info, columns)) continue;
        out.push_back(',');
        // isInColumns excludes the stored scores, so these columns never show raw or adjusted.
        appendScoreText(out, info, counted, 0, 0);
    }
    if (columns == ScoreColumns::Added) {
        const StandardErrors e = standardErrors(counted);
        for (const std::optional<double>& v : {e.h, e.f, e.hMinusF}) {
            out.push_back(',');
            // An undefined standard error leaves its cell empty: the comma alone.
            if (v) appendFixed(out, *v, 4);
        }
    }
}

std::string timeFieldsText(const float* rtMs, std::size_t count) {
    std::vector<double> times;
    // NaN marks an untimed answer, which is left out of both the median and the share's
    // denominator.
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isnan(rtMs[i])) times.push_back(rtMs[i]);
    if (times.empty()) return ",";
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    // lower_bound finds the first time not below kFastAnswerMs, so its index counts the times
    // strictly under it. With four times, the median is the mean of the second and third.
    const auto fast = std::lower_bound(times.begin(), times.end(), kFastAnswerMs) - times.begin();
    return fixedText(median, 1) + "," + ratioText(fast, static_cast<std::int64_t>(n), 4);
}

void appendCsvText(std::string& out, std::string_view bytes) {
    csv::appendField(out, codepage::toUtf8(bytes));
}

std::string csvTextField(std::string_view utf8) {
    std::string field;
    csv::appendField(field, utf8);
    return field;
}

std::string testFieldsText(std::string_view finishedUtc, std::int32_t code, std::string_view testId) {
    std::string text;
    csv::appendField(text, finishedUtc);
    text.push_back(',');
    text.append(std::to_string(code));
    text.push_back(',');
    csv::appendField(text, testId);
    return text;
}

}  // namespace qvox::results
