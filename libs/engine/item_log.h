// The item log: one CSV row per answered item of every finished test, for
// research on single items and response times. Like the results file, the
// program never creates it: a test is logged only where "q_vox_items.csv"
// exists. The rows of a test go out in one locked append (locked_append.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/locked_append.h"

namespace qvox {

inline constexpr const char* kItemLogPath = "q_vox_items.csv";
// The first form's header. Its identity is the result record's bytes in
// UTF-8, so a name the code page lacks is question marks there, and a test
// is told apart only by its finish second, identity, code and word list.
inline constexpr std::string_view kItemLogHeader =
    "finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms";
// The form with test ids: the identity as typed and a last column test_id.
// A log keeps the form its header gives it: a program appending to a log
// of the first form writes that form, so that no file mixes the two.
inline constexpr std::string_view kItemLogHeaderWithTestId =
    "finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms,test_id";

enum class ItemLogForm {
    First,       // kItemLogHeader
    WithTestId,  // kItemLogHeaderWithTestId; what an empty log gets
};

// The form of a log from its first bytes: WithTestId for its header (and for
// a file that holds no header of either form: an empty or foreign file takes
// the current form), First for the first form's header. A byte-order mark,
// blank lines before the header and quotes around its names are taken.
ItemLogForm itemLogFormOf(std::string_view firstBytes);

// A fresh test id: 64 random bits from the system's generator as 16
// lowercase hexadecimal digits, so that tests of copies on several machines
// stay apart when their logs are joined.
std::string newTestId();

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
    // The identity as typed (UTF-8, its controls made blanks and cut as the
    // record's); empty: the identity's bytes in UTF-8.
    std::string typedIdentity;
    std::string testId;  // written in the form with test ids
};

// "YYYY-MM-DDTHH:MM:SSZ", to the second.
std::string utcText(std::chrono::system_clock::time_point moment);

// The rows of a test, each ended by CR LF, in UTF-8 (RFC 4180 fields with the
// formula guard of csv.h); no header.
std::string itemLogRows(const LoggedTest& test, const std::vector<AnsweredItem>& items,
                        ItemLogForm form = ItemLogForm::WithTestId);

// The header line (with CR LF) of a form.
std::string itemLogHeaderLine(ItemLogForm form);

// What an append of a test's rows writes into the locked log: the header of
// the current form when the log is empty, a line end when it ends inside a
// line, then the rows in the log's form (rowsInForm makes them).
std::string itemLogAppend(const LockedAppendFile& log, const std::function<std::string(ItemLogForm)>& rowsInForm);

// Appends the rows (and first the header when the file is empty) if an entry
// of that name exists, in the log's form; returns whether it did. Fails as
// appendToExistingFile.
bool appendItemLog(const std::string& path, const LoggedTest& test, const std::vector<AnsweredItem>& items,
                   std::chrono::milliseconds lockWait = kResultsLockWait);

}  // namespace qvox
