/*
 * Writes the item log: one CSV row per answered item, each repeating the test's time, identity,
 * code and word list, in one of two column layouts. A new log gets the header of the form with a
 * test id; an existing one keeps the form its first non-blank line names, read under the lock by
 * itemLogAppend. appendItemLog saves the rows alone through saveFinishedTest and rethrows the
 * log's failure.
 */
#include "engine/item_log.h"

#include <sys/random.h>

#include <cerrno>
#include <cmath>
#include <random>
#include <cstdio>
#include <ctime>

#include "engine/codepage.h"
#include "engine/csv.h"
#include "engine/finished_test.h"

namespace qvox {

namespace {

// One decimal; a value nobody could have measured (negative, not finite) is
// left empty rather than written as a time.
std::string millisecondsText(const std::optional<double>& ms) {
    if (!ms || !std::isfinite(*ms) || *ms < 0) return {};
    char text[64];
    // One decimal, rounded: 1234.46 ms gives "1234.5".
    std::snprintf(text, sizeof text, "%.1f", *ms);
    return text;
}

}  // namespace

std::string utcText(std::chrono::system_clock::time_point moment) {
    // Flooring drops the fraction, so the text names the whole second the test ended in.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(moment));
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

ItemLogForm itemLogFormOf(std::string_view bytes) {
    // A UTF-8 byte-order mark before the header would stop the match, so it is dropped.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    std::string line;  // the first line that is not blank, quotes taken off
    for (const char c : bytes) {
        if (c == '\r' || c == '\n') {
            // Blank lines before the header are skipped; the end of the first non-blank line ends
            // the scan.
            if (line.empty()) continue;
            break;
        }
        // Quotes are dropped so that a header whose names a spreadsheet quoted still matches.
        if (c != '"') line.push_back(c);
    }
    // Only an exact match with the first form's header gives First; any other line, or none at
    // all, gives the test-id form.
    return line == kItemLogHeader ? ItemLogForm::First : ItemLogForm::WithTestId;
}

std::string newTestId() {
    std::uint64_t bits = 0;
    std::size_t got = 0;
    auto* out = reinterpret_cast<unsigned char*>(&bits);
    // getrandom may fill fewer bytes than asked, so the loop goes on until all eight are there.
    while (got < sizeof bits) {
        const ssize_t n = ::getrandom(out + got, sizeof bits - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // No system generator (a very old kernel): the device, then the clock.
            std::random_device device;
            // XOR keeps any bytes a partial read already put in bits.
            bits ^= (static_cast<std::uint64_t>(device()) << 32) ^ device() ^
                    static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    char text[17];
    // Sixteen zero-padded hex digits, which with the terminating NUL fill text exactly.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

std::string itemLogHeaderLine(ItemLogForm form) {
    std::string line(form == ItemLogForm::First ? kItemLogHeader : kItemLogHeaderWithTestId);
    line.append("\r\n");
    return line;
}

std::string itemLogRows(const LoggedTest& test, const std::vector<AnsweredItem>& items, ItemLogForm form) {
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
    // The typed UTF-8 identity is used only in the test-id form and only when set; otherwise the
    // Windows-1252 identity is converted.
    if (form == ItemLogForm::WithTestId && !test.typedIdentity.empty()) {
        csv::appendField(common, test.typedIdentity);
        common += ',';
    } else {
        text(common, test.identity);
    }
    plain(common, std::to_string(test.code));
    text(common, test.wordList);

    std::string rows;
    // An estimate of about 40 bytes per row beyond the common fields.
    rows.reserve(items.size() * (common.size() + 40));
    for (const AnsweredItem& item : items) {
        rows.append(common);
        plain(rows, std::to_string(item.position));
        plain(rows, std::to_string(item.set));
        text(rows, item.word);
        text(rows, item.level);
        plain(rows, item.yes ? "yes" : "no");
        // The time is the first form's last field, so no comma follows it unless the test id comes
        // next.
        csv::appendPlain(rows, millisecondsText(item.responseMs));
        if (form == ItemLogForm::WithTestId) {
            rows += ',';
            csv::appendField(rows, test.testId);
        }
        rows.append("\r\n");
    }
    return rows;
}

std::string itemLogAppend(const LockedAppendFile& log, const std::function<std::string(ItemLogForm)>& rowsInForm) {
    // An empty log gets the header of the test-id form and rows in that form.
    if (log.sizeBefore() == 0) return itemLogHeaderLine(ItemLogForm::WithTestId) + rowsInForm(ItemLogForm::WithTestId);
    // The header and a few blank lines or a mark before it: enough to tell the form.
    const ItemLogForm form = itemLogFormOf(log.firstBytes(4096));
    std::string bytes(log.lineEndNeeded());
    bytes += rowsInForm(form);
    return bytes;
}

bool appendItemLog(const std::string& path, const LoggedTest& test, const std::vector<AnsweredItem>& items,
                   std::chrono::milliseconds lockWait) {
    FinishedTestSave save;
    save.itemLogFile = path;
    // Captures by reference; saveFinishedTest calls it before returning, while test and items
    // still live.
    save.itemRows = [&](ItemLogForm form) { return itemLogRows(test, items, form); };
    save.lockWait = lockWait;
    // With no results file set, the rows are saved alone and never wait on a line.
    const FinishedTestSaved saved = saveFinishedTest(save);
    // A log that does not exist throws nothing and gives false.
    if (saved.rowsFailure) std::rethrow_exception(saved.rowsFailure);
    return saved.rows;
}

}  // namespace qvox
