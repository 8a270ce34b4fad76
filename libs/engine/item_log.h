// The item log: one CSV row per answered item of every finished test, for
// research on single items and response times. Like the results file, the
// program never creates it: a test is logged only where "q_vox_items.csv"
// exists. The rows of a test go out in one locked append (locked_append.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/locked_append.h"

namespace qvox {

inline constexpr const char* kItemLogPath = "q_vox_items.csv";
inline constexpr std::string_view kItemLogHeader =
    "finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms";

// One item as the taker answered it.
struct AnsweredItem {
    std::int32_t position = 0;  // 1..120
    std::int32_t set = 0;       // 1..20
    std::string word;           // as shown (bytes)
    std::string level;          // the level text as in the word file (bytes)
    bool yes = false;           // the answer that moved the test on
    // From the end of the paint that first showed the item to the press that
    // answered it, on a monotonic clock; empty where nobody measured it.
    std::optional<double> responseMs;
};

// What every row of a test repeats; with the identity, finished names the test.
struct LoggedTest {
    std::chrono::system_clock::time_point finished;  // when the last answer was given
    std::string identity;                            // bytes, as in the result record
    std::int32_t code = 0;                           // the code that seeded the test
    std::string wordList;                            // the list's label (bytes)
};

// "YYYY-MM-DDTHH:MM:SSZ", to the second.
std::string utcText(std::chrono::system_clock::time_point moment);

// The rows of a test, each ended by CR LF, in UTF-8 (RFC 4180 fields with the
// formula guard of csv.h); no header.
std::string itemLogRows(const LoggedTest& test, const std::vector<AnsweredItem>& items);

// Appends the rows (and first the header when the file is empty) if an entry
// of that name exists; returns whether it did. Fails as appendToExistingFile.
bool appendItemLog(const std::string& path, const LoggedTest& test, const std::vector<AnsweredItem>& items,
                   std::chrono::milliseconds lockWait = kResultsLockWait);

}  // namespace qvox
