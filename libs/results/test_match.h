// The tests an item log holds, and which record of a results file each one
// belongs to. The results file says who scored what; only the item log says
// when the test was finished and which form (code) it was, so the two are
// joined:
//
//   LoggedTests logged = loggedTestsBeside("class/q_vox_dat.txt");   // class/q_vox_items.csv
//   TestMatcher matcher(logged.tests());
//   for each record, in file order:
//       if (const LoggedTest* test = matcher.match(identity, label, counts)) ... test->finishedUtc, test->code
//
// A test is the rows that share finished_utc, identity, code, word list and
// test id, in the order its first row comes. A record matches a test with
// the same identity (the log's name as typed, in the record's code page, is
// the record's bytes) and word list and the same six yes counts. Matching
// keeps the order of both files where it can: each record takes the earliest
// unmatched test of its kind that comes after the test the previous match
// took, so a log with extra tests (a result line that failed to save) or a
// record without rows (a log created later) leaves the rest in place. When
// there is none after it, the record takes the earliest unmatched test of its
// kind among the kMatchWindow tests before it: copies that saved line and
// rows under separate locks could list tests finishing together in another
// order in the two files. A record with no such test has no match.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/scoring.h"
#include "results/item_log.h"

namespace qvox::results {

inline constexpr int kTestPositions = 120;
// How far behind the last match a record may find its test.
inline constexpr std::size_t kMatchWindow = 1000;

struct LoggedTest {
    std::string finishedUtc;
    std::string identity;  // as the log's reader gives it (with the formula guard, if any)
    std::int32_t code = 0;
    std::string wordList;
    std::string testId;      // empty in logs of the first form
    bool typedName = false;  // identity is the name as typed (not the record's bytes)
    LevelCounts yes{};  // yes answers per level, as the record counts them
    // Per position 1..120 (index 0..119): 1 right (yes to a real word, no to a
    // pseudo-word), 0 wrong, -1 not answered.
    std::array<std::int8_t, kTestPositions> correct;
    std::array<std::int8_t, kTestPositions> level;  // -1 where not answered
    std::array<float, kTestPositions> rtMs;         // NaN where not answered or not timed
    bool repeatedPosition = false;                  // a position answered twice: rows of two tests mixed

    LoggedTest() {
        correct.fill(-1);
        level.fill(-1);
        rtMs.fill(std::numeric_limits<float>::quiet_NaN());
    }
    bool complete() const;  // all 120 positions answered once
    // The name as people read it: as typed where the log keeps that.
    std::string_view name() const;
};

class LoggedTests {
public:
    void add(const ItemResponse& response);
    const std::vector<LoggedTest>& tests() const noexcept { return tests_; }

private:
    using Key = std::tuple<std::string, std::string, std::int32_t, std::string, std::string>;
    std::map<Key, std::size_t> index_;
    std::vector<LoggedTest> tests_;
};

// The identity of a record (Windows-1252 bytes) as the item log's reader
// returns it: UTF-8, with the formula guard's leading "'" where the log adds one.
std::string loggedIdentity(std::string_view recordIdentity);
// A logged identity as the taker typed it: the guard taken off.
std::string_view typedIdentity(std::string_view logged);
// The record's bytes (Windows-1252) a logged identity stands for, in either
// form of the log: the record holds the typed name in its code page.
std::string recordIdentityOf(std::string_view logged);

class TestMatcher {
public:
    explicit TestMatcher(const std::vector<LoggedTest>& tests);

    // The next record's test, or nullptr. identity and label are the
    // record's Windows-1252 bytes.
    const LoggedTest* match(std::string_view identity, std::string_view label, const LevelCounts& counts);

private:
    using Key = std::tuple<std::string, std::string, LevelCounts>;
    struct Queue {
        std::vector<std::size_t> tests;  // in log order
        std::size_t next = 0;            // those before are matched or out of the window
    };
    const std::vector<LoggedTest>& tests_;
    std::map<Key, Queue> queues_;
    std::vector<bool> taken_;
    std::size_t after_ = 0;  // tests before this index are behind the last match
};

// "YYYY-MM-DDTHH:MM:SSZ" as seconds since 1970 (UTC), and back; empty for
// any other text.
std::optional<std::int64_t> utcSeconds(std::string_view text);
std::string utcText(std::int64_t seconds);

// An identity as people read it: without the leading and trailing blanks a
// click in the test's identity field or a careless typist leaves.
std::string_view trimmedIdentity(std::string_view identity);

// The item log the test writes beside a results file: same folder.
std::string itemLogBeside(const std::string& resultsPath);

// The tests of the item log beside a results file; none when there is no
// such file. Throws InputError when it exists but cannot be read or is not
// an item log. Rows the reader refuses are left out.
LoggedTests loggedTestsBeside(const std::string& resultsPath, ChunkReading read = readFileChunks);
LoggedTests readLoggedTests(const std::string& itemLogPath, const ProblemHandler& onProblem,
                            ChunkReading read = readFileChunks);

}  // namespace qvox::results
