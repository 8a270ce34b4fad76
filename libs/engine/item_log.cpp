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
    if (!ms || !std::isfinite(*ms) || *ms < 0) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", *ms);
    return text;
}

}  // namespace

std::string utcText(std::chrono::system_clock::time_point moment) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(moment));
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string itemLogRows(const LoggedTest& test, const std::vector<AnsweredItem>& items) {
    // Every field but a row's last is followed by its comma.
    const auto plain = [](std::string& out, std::string_view value) {
        csv::appendPlain(out, value);
        out += ',';
    };
    const auto text = [](std::string& out, std::string_view bytes) {
        csv::appendField(out, codepage::toUtf8(bytes));
        out += ',';
    };
    // The fields every row repeats, written once.
    std::string common;
    plain(common, utcText(test.finished));
    text(common, test.identity);
    plain(common, std::to_string(test.code));
    text(common, test.wordList);

    std::string rows;
    rows.reserve(items.size() * (common.size() + 40));
    for (const AnsweredItem& item : items) {
        rows.append(common);
        plain(rows, std::to_string(item.position));
        plain(rows, std::to_string(item.set));
        text(rows, item.word);
        text(rows, item.level);
        plain(rows, item.yes ? "yes" : "no");
        csv::appendPlain(rows, millisecondsText(item.responseMs));
        rows.append("\r\n");
    }
    return rows;
}

bool appendItemLog(const std::string& path, const LoggedTest& test, const std::vector<AnsweredItem>& items,
                   std::chrono::milliseconds lockWait) {
    std::string header(kItemLogHeader);
    header.append("\r\n");
    return appendLinesToExistingFile(
        path, [&] { return itemLogRows(test, items); }, header, lockWait);
}

}  // namespace qvox
