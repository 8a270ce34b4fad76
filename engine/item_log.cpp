/*
 * Builds and appends the item log, one CSV row per answered item, each row led by the test's
 * finish time, identity, code and word list. utcText gives whole-second UTC times. itemLogRows
 * converts the text fields to UTF-8 and ends each row with CR LF. appendItemLog hands the rows and
 * a header to appendToExistingFile.
 */
#include "engine/item_log.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/codepage.h"
#include "engine/csv.h"

namespace qvox {

namespace {

// One decimal; a value nobody could have measured (negative, not finite) is
// left empty rather than written as a time.
std::string millisecondsText(const std::optional<double>& ms) {
    // For example 250.04 gives "250.0"; a missing value, NaN or -3 gives an empty cell.
    if (!ms || !std::isfinite(*ms) || *ms < 0) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", *ms);
    return text;
}

}  // namespace

std::string utcText(std::chrono::system_clock::time_point moment) {
    // Floored to whole seconds, so a finish at 10:15:59.9 prints as 10:15:59Z.
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(moment));
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string itemLogRows(const LoggedTest& test, const std::vector<AnsweredItem>& items) {
    // The fields every row repeats, written once.
    std::string common;
    // The leading fields are built once and copied into every row, so each row of one test repeats
    // the same time, identity, code and list.
    csv::appendPlain(common, utcText(test.finished));
    common.push_back(',');
    csv::appendField(common, codepage::toUtf8(test.identity));
    common.push_back(',');
    csv::appendPlain(common, std::to_string(test.code));
    common.push_back(',');
    csv::appendField(common, codepage::toUtf8(test.wordList));
    common.push_back(',');

    std::string rows;
    // Estimates 40 bytes per item beyond the common part; a longer row only makes the string grow.
    rows.reserve(items.size() * (common.size() + 40));
    for (const AnsweredItem& item : items) {
        rows.append(common);
        csv::appendPlain(rows, std::to_string(item.position));
        rows.push_back(',');
        csv::appendPlain(rows, std::to_string(item.set));
        rows.push_back(',');
        csv::appendField(rows, codepage::toUtf8(item.word));
        rows.push_back(',');
        csv::appendField(rows, codepage::toUtf8(item.level));
        rows.push_back(',');
        csv::appendPlain(rows, item.yes ? "yes" : "no");
        rows.push_back(',');
        csv::appendPlain(rows, millisecondsText(item.responseMs));
        rows.append("\r\n");
    }
    return rows;
}

bool appendItemLog(const std::string& path, const LoggedTest& test, const std::vector<AnsweredItem>& items,
                   std::chrono::milliseconds lockWait) {
    std::string header(kItemLogHeader);
    header.append("\r\n");
    // The header gets the same CR LF ending as the rows.
    return appendToExistingFile(path, itemLogRows(test, items), header, lockWait);
}

}  // namespace qvox
