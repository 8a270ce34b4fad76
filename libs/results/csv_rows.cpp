#include "results/csv_rows.h"

#include "engine/codepage.h"
#include "engine/csv.h"
#include "results/score_table.h"

namespace qvox::results {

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

void appendCsvRow(std::string& out, std::string_view fileField, std::int64_t line, const RecordFields& record,
                  std::string_view testFields) {
    const Scores counted = scoreCounts(record.counts);
    out.append(fileField).append(",").append(std::to_string(line)).append(",");
    appendCsvText(out, record.identity);
    // The stored scores as the line writes them, not as numbers: a hand-edited
    // "0100" stays what the file says.
    for (const ScoreInfo& info : scoreTable())
        if (info.stored) out.append(",").append(info.score == Score::Raw ? record.rawText : record.adjustedText);
    out.append(",");
    appendCsvText(out, record.label);
    for (const int level : {1, 2, 3, 4, 5, 0})
        out.append(",").append(std::to_string(record.counts[static_cast<std::size_t>(level)]));
    for (const ScoreInfo& info : scoreTable()) {
        if (info.stored) continue;
        out.append(",");
        appendScoreText(out, info, counted, record.raw, record.adjusted);
    }
    out.append(",");
    appendFlagNames(out, recordFlags(counted, record.raw, record.adjusted));
    out.append(",");
    out.append(testFields.empty() ? std::string_view(",") : testFields);
    out.append("\r\n");
}

void appendCsvText(std::string& out, std::string_view bytes) {
    csv::appendField(out, codepage::toUtf8(bytes));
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

}  // namespace qvox::results
