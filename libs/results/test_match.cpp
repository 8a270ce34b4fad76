/*
 * Groups item-log rows into tests, converts identities between the log's UTF-8 with its formula
 * guard and a record's Windows-1252 bytes, and pairs records with tests. LoggedTests::add files
 * each row under a key of finish time, identity, code, word list and test id. TestMatcher queues
 * test indices by identity, word list and yes counts and hands out one per match call. Its taken
 * flags and after_ persist across calls, so records must be matched in file order. The UTC helpers
 * convert timestamps and seconds with no time zone, and the last functions find and read the log
 * beside a results file.
 */
#include "results/test_match.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "engine/codepage.h"
#include "engine/csv.h"
#include "results/file_input.h"

namespace qvox::results {

bool LoggedTest::complete() const {
    // A repeated position or any slot still at -1 makes the test incomplete.
    return !repeatedPosition && std::find(correct.begin(), correct.end(), -1) == correct.end();
}

std::string_view LoggedTest::name() const {
    return typedIdentity(identity);
}

void LoggedTests::add(const ItemResponse& response) {
    Key key{response.finishedUtc, response.identity, response.code, response.wordList, response.testId};
    // try_emplace keeps the index of the key's first row, so later rows of the same test land in
    // the same LoggedTest and tests stay in first-row order.
    auto [at, fresh] = index_.try_emplace(std::move(key), tests_.size());
    if (fresh) {
        LoggedTest& test = tests_.emplace_back();
        test.finishedUtc = response.finishedUtc;
        test.identity = response.identity;
        test.code = response.code;
        test.wordList = response.wordList;
        test.testId = response.testId;
        test.typedName = response.typedName;
    }
    LoggedTest& test = tests_[at->second];
    const int level = levelIndex(response.level).value_or(0);  // the reader takes known levels only
    // The slot is position − 1, so position 1 fills index 0 and position 120 fills index 119.
    const auto slot = static_cast<std::size_t>(response.position - 1);
    // A slot already filled means rows of two tests share one key; the flag keeps complete()
    // false, and the later row overwrites the slot.
    if (test.correct[slot] != -1) test.repeatedPosition = true;
    // Level 0 holds pseudo-words: a yes there scores 0 and a no scores 1, while at any other level
    // a yes scores 1.
    test.correct[slot] = static_cast<std::int8_t>(response.yes == (level != 0) ? 1 : 0);
    test.level[slot] = static_cast<std::int8_t>(level);
    test.rtMs[slot] = response.rtMs ? static_cast<float>(*response.rtMs) : std::numeric_limits<float>::quiet_NaN();
    // These per-level yes counts mirror the record's LevelCounts and form part of TestMatcher's
    // key.
    if (response.yes) ++test.yes[static_cast<std::size_t>(level)];
}

std::string loggedIdentity(std::string_view recordIdentity) {
    // The log writes the field through csv::appendField and its reader takes
    // the quotes off again: what stays is the guard.
    const std::string utf8 = codepage::toUtf8(recordIdentity);
    std::string field;
    csv::appendField(field, utf8);
    // When appendField starts the field with a quote, the guard applies, and the reader's value
    // keeps that quote in front of the UTF-8 name.
    if (!field.empty() && field.front() == '\'') return "'" + utf8;
    return utf8;
}

std::string_view typedIdentity(std::string_view logged) {
    if (logged.size() >= 2 && logged[0] == '\'') {
        const char c = logged[1];
        // Only a quote in front of one of the guarded lead characters comes off; a name that
        // starts with its own quote followed by a letter stays unchanged.
        if (c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r') return logged.substr(1);
    }
    return logged;
}

std::string recordIdentityOf(std::string_view logged) {
    return codepage::fromUtf8(typedIdentity(logged));
}

TestMatcher::TestMatcher(const std::vector<LoggedTest>& tests) : tests_(tests), taken_(tests.size(), false) {
    // Indices are pushed in log order, so each queue stays sorted, and match's lower_bound depends
    // on that.
    for (std::size_t i = 0; i < tests.size(); ++i)
        queues_[Key{recordIdentityOf(tests[i].identity), tests[i].wordList, tests[i].yes}].tests.push_back(i);
}

const LoggedTest* TestMatcher::match(std::string_view identity, std::string_view label, const LevelCounts& counts) {
    const auto found = queues_.find(Key{std::string(identity), codepage::toUtf8(label), counts});
    if (found == queues_.end()) return nullptr;
    Queue& queue = found->second;
    // Tests more than kMatchWindow before after_ are out of reach: with after_ at 1500, the window
    // starts at 500.
    const std::size_t windowStart = after_ > kMatchWindow ? after_ - kMatchWindow : 0;
    // next only moves forward, past taken or out-of-window tests, so across all calls each queue
    // is skipped through only once.
    while (queue.next < queue.tests.size() &&
           (taken_[queue.tests[queue.next]] || queue.tests[queue.next] < windowStart))
        ++queue.next;
    const auto begin = queue.tests.begin() + static_cast<std::ptrdiff_t>(queue.next);
    // No test at or after after_ was taken: a match there moves after_ past it.
    const auto ahead = std::lower_bound(begin, queue.tests.end(), after_);
    std::size_t test = 0;
    // The preferred case is the earliest test of this kind at or after after_, and taking it moves
    // after_ past it: taking test 7 sets after_ to 8.
    if (ahead != queue.tests.end()) {
        test = *ahead;
        after_ = test + 1;
    } else {
        // Otherwise this falls back to the earliest untaken test in the window behind after_.
        // after_ does not move, so later records keep their forward order.
        const auto behind = std::find_if(begin, queue.tests.end(), [this](std::size_t t) { return !taken_[t]; });
        if (behind == queue.tests.end()) return nullptr;
        test = *behind;
    }
    taken_[test] = true;
    return &tests_[test];
}

std::optional<std::int64_t> utcSeconds(std::string_view text) {
    // Only the exact 20-character form with fixed separators passes; fractions of a second or zone
    // offsets return empty.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    auto number = [&text](std::size_t at, std::size_t digits) -> std::optional<int> {
        int v = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    const auto year = number(0, 4), month = number(5, 2), day = number(8, 2), hour = number(11, 2),
               minute = number(14, 2), second = number(17, 2);
    // Days up to 31 pass for any month, and a second of 60 is accepted.
    if (!year || !month || !day || !hour || !minute || !second || *month < 1 || *month > 12 || *day < 1 ||
        *day > 31 || *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    // Days from the civil date (Howard Hinnant's algorithm), so no time zone enters.
    const int y = *year - (*month <= 2 ? 1 : 0);
    // Years are counted from March so the leap day comes last. For 1970-01-01, y is 1969, doy 306,
    // doe 135080, era 4, and days comes out 0.
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (*month + (*month > 2 ? -3 : 9)) + 2) / 5 + *day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
    // A second of 60 simply adds on, giving the same count as second 0 of the next minute.
    return days * 86400 + *hour * 3600 + *minute * 60 + *second;
}

std::string utcText(std::int64_t seconds) {
    // Division truncates toward zero, so for a negative time the remainder is moved into 0..86399
    // and the day is taken back by one: -1 gives day -1 and 86399 seconds, 1969-12-31T23:59:59Z.
    std::int64_t days = seconds / 86400, rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const std::int64_t z = days + 719468;
    // Floor division into 400-year eras of 146097 days keeps days before 0000-03-01 in the right
    // era.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char text[96];  // room for any year an int64 holds, not only four digits
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return text;
}

std::string_view trimmedIdentity(std::string_view identity) {
    // A plain loop: the workbench trims every name of ten million on each
    // sort, and a search for a set of characters costs several times as much.
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t first = 0, end = identity.size();
    while (first < end && blank(identity[first])) ++first;
    while (end > first && blank(identity[end - 1])) --end;
    return identity.substr(first, end - first);
}

std::string itemLogBeside(const std::string& resultsPath) {
    const std::size_t slash = resultsPath.rfind('/');
    // Only '/' counts as a separator; a path without one gives the bare file name, which resolves
    // against the working directory.
    return (slash == std::string::npos ? std::string() : resultsPath.substr(0, slash + 1)) + "q_vox_items.csv";
}

LoggedTests readLoggedTests(const std::string& itemLogPath, const ProblemHandler& onProblem, ChunkReading read) {
    LoggedTests logged;
    ItemLogReader reader([&logged](const ItemResponse& response) { logged.add(response); }, onProblem);
    readItemLogFile(itemLogPath, reader, read);
    return logged;
}

LoggedTests loggedTestsBeside(const std::string& resultsPath, ChunkReading read) {
    const std::string path = itemLogBeside(resultsPath);
    struct stat info {};
    // Only a missing file yields no tests; any other stat failure goes on to the read. The empty
    // handler drops row problems silently.
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return {};
    return readLoggedTests(path, [](const Problem&) {}, read);
}

}  // namespace qvox::results
