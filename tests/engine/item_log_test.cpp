/*
 * Checks the item log, the CSV that gets one row per answered item. It covers how finish moments
 * are printed and how rows are rendered in the first form, which has no test id, and the current
 * form, which has one. It also covers how a log's header decides which form new rows take, and how
 * rows are appended to a file that already exists. The last two tests drive a whole TestRun
 * through 120 answers, so rows and the result line are checked as the run writes them, including
 * which failure the finish reports when either file cannot be written.
 */
#include "engine/item_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/test_run.h"
#include "tests/support/bytes.h"
#include "tests/support/child.h"
#include "tests/support/held_lock.h"
#include "tests/support/silent_window.h"
#include "tests/support/word_file.h"
#include "tests/support/work_dir.h"

namespace qvox {
namespace {

using namespace std::chrono_literals;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// The 870 ms lets the tests show that the fraction is cut off, not rounded: 14:07:09.870 prints as
// 14:07:09.
const std::chrono::system_clock::time_point kFinished =
    std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + 14h + 7min + 9s + 870ms;
// Header lines as a log would hold them, CR LF ended: the current form with the test id column
// here, the first form on the next line.
const std::string kHeaderLine = std::string(kItemLogHeaderWithTestId) + "\r\n";
const std::string kFirstHeaderLine = std::string(kItemLogHeader) + "\r\n";

TEST(ItemLog, MomentsAreUtcToTheSecond) {
    using std::chrono::system_clock;
    // The zero time point is the Unix epoch.
    EXPECT_EQ(utcText(system_clock::time_point{}), "1970-01-01T00:00:00Z");
    EXPECT_EQ(utcText(kFinished), "2024-03-05T14:07:09Z");
    // One millisecond before midnight stays in 1999, so the cut goes to the earlier second even
    // across a day and year boundary.
    EXPECT_EQ(utcText(std::chrono::sys_days{std::chrono::year{2000} / 1 / 1} - 1ms), "1999-12-31T23:59:59Z");
}

TEST(ItemLog, RowsAreUtf8WithFieldsQuotedAndGuarded) {
    // The identity holds one non-ASCII byte, a pair of quotes and a comma. The row carries that
    // byte as two UTF-8 bytes and quotes the whole field, with its quotes doubled.
    const LoggedTest test{kFinished, "Zo\xEB \"Ann\", =x", 42, "English, 10K"};
    // Each item is position, set, word, level, the yes answer and the time in ms. Words or levels
    // starting with =, - or @, or a tab, get a leading apostrophe. Times print to one decimal,
    // 412.34 as 412.3 and 0.04 as 0.0, and a missing, negative or NaN time leaves the field empty.
    const std::vector<AnsweredItem> items = {
        {1, 1, "plain", "1", true, 412.34},   {2, 1, "=SUM(A1)", "0", false, std::nullopt},
        {7, 2, "-x", "=", true, 0.04},        {8, 2, "caf\xE9,\"a\"", "5", false, 1234.56},
        {9, 2, "@me", "\t", false, -1.0},  // a time nobody could measure stays empty
        {10, 2, "", "", false, std::nan("")},
    };
    // The fields every row repeats: moment, identity, code and word list, the list quoted for its
    // comma.
    const std::string common = "2024-03-05T14:07:09Z,\"Zo\xC3\xAB \"\"Ann\"\", =x\",42,\"English, 10K\",";
    // The first form ends each row at the time, with no test id field.
    EXPECT_EQ(itemLogRows(test, items, ItemLogForm::First), common + "1,1,plain,1,yes,412.3\r\n" +    //
                                            common + "2,1,'=SUM(A1),0,no,\r\n" +  //
                                            common + "7,2,'-x,'=,yes,0.0\r\n" +   //
                                            common + "8,2,\"caf\xC3\xA9,\"\"a\"\"\",5,no,1234.6\r\n" + common +
                                            "9,2,'@me,'\t,no,\r\n" +  //
                                            common + "10,2,,,no,\r\n");
}

// The form with test ids: the identity as typed (falling back to the bytes)
// and the id as the last field.
TEST(ItemLog, TheSecondFormKeepsTheNameAsTypedAndTheTestId) {
    const std::vector<AnsweredItem> items = {{1, 1, "plain", "1", true, 412.34}};
    const std::string name = "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E";  // 王小明
    const LoggedTest typed{kFinished, "???", 42, "English 10K", name, "00ff00ff00ff00ff"};
    EXPECT_EQ(itemLogRows(typed, items), "2024-03-05T14:07:09Z," + name + ",42,English 10K,1,1,plain,1,yes,412.3,00ff00ff00ff00ff\r\n");
    EXPECT_EQ(itemLogRows(typed, items, ItemLogForm::First), "2024-03-05T14:07:09Z,???,42,English 10K,1,1,plain,1,yes,412.3\r\n");
    // With no typed name, the bytes are converted instead, the lone byte becoming two UTF-8 bytes,
    // and the id is written as given even though it is one character.
    const LoggedTest bytesOnly{kFinished, "Zo\xEB", 42, "English 10K", "", "1"};
    EXPECT_EQ(itemLogRows(bytesOnly, items), "2024-03-05T14:07:09Z,Zo\xC3\xAB,42,English 10K,1,1,plain,1,yes,412.3,1\r\n");
}

// Only a complete first-form header keeps the first form; an empty file, the current header, a
// header cut short or any other first line give the current form. A byte order mark, blank lines
// before the header, a quoted field name, an LF end or no line end at all still let the first
// header be recognised.
TEST(ItemLog, TheFormIsToldByTheHeader) {
    const struct {
        std::string first;
        ItemLogForm form;
    } cases[] = {
        {"", ItemLogForm::WithTestId},
        {kHeaderLine, ItemLogForm::WithTestId},
        {kFirstHeaderLine, ItemLogForm::First},
        {kFirstHeaderLine.substr(0, 20), ItemLogForm::WithTestId},  // cut short: no log to keep the form of
        {"\xEF\xBB\xBF\r\n\r\n\"finished_utc\",identity,code,word_list,position,set,word,level,answer,rt_ms\n", ItemLogForm::First},
        {std::string(kItemLogHeader), ItemLogForm::First},
        {"something else\r\n", ItemLogForm::WithTestId},
    };
    for (const auto& c : cases) EXPECT_EQ(itemLogFormOf(c.first), c.form) << c.first;
}

// A thousand fresh ids, each 16 lowercase hex digits, with no repeat among them.
TEST(ItemLog, TestIdsAreSixteenHexDigitsAndDiffer) {
    std::set<std::string> ids;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = newTestId();
        ASSERT_EQ(id.size(), 16u);
        ASSERT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 1000u);
}

// The append never creates the log: with no file it returns false and leaves the name free. An
// empty file gets the current header once, and a second append adds only its row.
TEST(ItemLog, OnlyAnExistingFileIsAppendedToAndOnlyAnEmptyOneGetsTheHeader) {
    TempDir dir;
    const LoggedTest test{kFinished, "Ann", 7, "English 10K", "", "ab"};
    const std::vector<AnsweredItem> items = {{1, 1, "word", "3", true, 500.0}};
    const std::string row = "2024-03-05T14:07:09Z,Ann,7,English 10K,1,1,word,3,yes,500.0,ab\r\n";

    EXPECT_FALSE(appendItemLog(dir.file("q_vox_items.csv"), test, items));
    EXPECT_FALSE(std::filesystem::exists(dir.file("q_vox_items.csv")));

    writeBytes(dir.file("q_vox_items.csv"), "");
    EXPECT_TRUE(appendItemLog(dir.file("q_vox_items.csv"), test, items));
    EXPECT_TRUE(appendItemLog(dir.file("q_vox_items.csv"), test, items));
    EXPECT_EQ(readBytes(dir.file("q_vox_items.csv")), kHeaderLine + row + row);
}

// A log cut short or edited by hand: the next test's rows start on a line of
// their own, and what was there stays as it was.
TEST(ItemLog, RowsStartOnALineOfTheirOwnInTheLogsForm) {
    TempDir dir;
    const LoggedTest test{kFinished, "Ann", 7, "English 10K", "", "ab"};
    const std::vector<AnsweredItem> items = {{1, 1, "word", "3", true, 500.0}};
    const std::string row = "2024-03-05T14:07:09Z,Ann,7,English 10K,1,1,word,3,yes,500.0,ab\r\n";
    const std::string firstRow = "2024-03-05T14:07:09Z,Ann,7,English 10K,1,1,word,3,yes,500.0\r\n";
    // A log whose last row was cut off inside the word field.
    const std::string cut = kHeaderLine + "2024-03-05T14:07:09Z,Bo,7,English 10K,1,1,wo";
    const std::string firstCut = kFirstHeaderLine + "2024-03-05T14:07:09Z,Bo,7,English 10K,1,1,wo";
    // A CR LF goes in only where the last line has no end. After a lone CR just the LF is added, a
    // lone LF already counts as an end, and an unclosed quote is not read as a field running on
    // into the new rows. A first-form log keeps getting rows without the id.
    const struct {
        std::string before;
        std::string after;
    } cases[] = {
        {kHeaderLine, kHeaderLine + row},
        {cut, cut + "\r\n" + row},
        {cut + "\r", cut + "\r\n" + row},
        {cut + "\n", cut + "\n" + row},
        {"\"unclosed", "\"unclosed\r\n" + row},
        {kFirstHeaderLine, kFirstHeaderLine + firstRow},
        {firstCut, firstCut + "\r\n" + firstRow},
        {firstCut + "\r", firstCut + "\r\n" + firstRow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        writeBytes(dir.file("q_vox_items.csv"), c.before);
        EXPECT_TRUE(appendItemLog(dir.file("q_vox_items.csv"), test, items));
        EXPECT_EQ(readBytes(dir.file("q_vox_items.csv")), c.after);
    }
}

// Every run below uses files in the directory, a 300 ms wait that the held lock below outlasts,
// and a clock fixed at kFinished, so every row carries the same moment.
RunPaths pathsIn(const TempDir& dir) {
    return RunPaths{dir.file("english10k.txt"), dir.file("q_vox_dat.txt"), dir.file("q_vox_items.csv"), 300ms,
                    [] { return kFinished; }};
}

// What the CSV makes of each word of the scripted file, by the word's
// first characters, and the level the file gives it.
struct WordKind {
    // The characters every word of this kind starts with.
    const char* prefix;
    // How the word's CSV field begins once guarded or quoted.
    const char* field;
    // The level the word file gives this kind, as written in the row.
    const char* level;
};
// One kind per field of a word-file line: =, - and @ get an apostrophe, a comma forces quoting, a
// quote is doubled inside quotes, and the last kind needs neither.
const WordKind kKinds[] = {
    {"=", "'=", "1"}, {"-", "'-", "2"}, {"a,", "\"a,", "3"}, {"q\"", "\"q\"\"", "4"}, {"@", "'@", "5"}, {"", "", "0"},
};

// Runs all 120 words through a TestRun and rebuilds every expected row by hand, so identity, set
// numbers, guarding, quoting, times and test id are checked as the finish writes them.
TEST(ItemLog, AWholeScriptedTestIsLoggedByteForByte) {
    TempDir dir;
    RunPaths paths = pathsIn(dir);
    // A fixed id, so the last field of each row is known.
    paths.testId = "0123456789abcdef";
    writeBytes(paths.wordFile, testing::wordFile(120, [](int n) {
                   std::string line;
                   char number[8];
                   std::snprintf(number, sizeof number, "n%03d", n);
                   for (const WordKind& kind : kKinds)
                       line += testing::item(kind.level[0], kind.prefix + std::string(number));
                   return line;
               }));
    writeBytes(paths.resultsFile, "");
    writeBytes(paths.itemLogFile, "");

    // An identity starting with = and holding a non-ASCII byte and quotes. In the log it gets the
    // apostrophe, UTF-8 and doubled quotes, all in one quoted field.
    testing::SilentWindow window("=Zo\xEB \"Ann\"");
    TestRun run(window, paths);
    run.start(9999, "English 10K", true);
    run.nextWord();
    std::string expected = kHeaderLine;
    // Sets hold six positions: (position - 1) / 6 + 1 gives set 1 for positions 1 to 6 and set 20
    // for position 120.
    for (int position = 1; position <= 120; ++position) {
        const std::string word = run.shownWord();
        // Every third item is answered yes, so both answers appear.
        const bool yes = position % 3 == 0;
        // The first item has no time, as when the window could not measure it.
        const std::optional<double> rt = position == 1 ? std::nullopt : std::optional<double>(position * 100 + 12.34);
        yes ? run.answerYes(rt) : run.answerNo(rt);

        // Starts at the kind with the empty prefix and takes the one whose prefix begins the word.
        // The empty prefix is skipped in the loop, since it would match every word.
        const WordKind* kind = &kKinds[5];
        for (const WordKind& k : kKinds)
            if (*k.prefix && word.rfind(k.prefix, 0) == 0) kind = &k;
        // A quote opened in kind->field must be closed after the rest of the word, so the word
        // a,n005 becomes one quoted field.
        const std::string quote = kind->field[0] == '"' ? "\"" : "";
        // Position 5 answered in 512.34 ms prints 512.3; the expected time is the whole part plus
        // .3 because every time here ends in .34.
        expected += "2024-03-05T14:07:09Z,\"'=Zo\xC3\xAB \"\"Ann\"\"\",9999,English 10K," + std::to_string(position) +
                    "," + std::to_string((position - 1) / 6 + 1) + "," + kind->field +
                    word.substr(std::string(kind->prefix).size()) + quote + "," + kind->level + "," +
                    (yes ? "yes" : "no") + "," + (rt ? std::to_string(position * 100 + 12) + ".3" : "") + ",0123456789abcdef\r\n";
    }
    // After the 120th answer the run has finished and written both files.
    ASSERT_EQ(run.state(), RunState::Finished);
    EXPECT_EQ(readBytes(paths.itemLogFile), expected);
    // The results file gets the record as the run holds it plus CR LF; there the identity stays as
    // its original bytes, with no apostrophe or quoting.
    EXPECT_EQ(readBytes(paths.resultsFile), run.result()->record + "\r\n");
    EXPECT_EQ(run.result()->record.substr(0, 11), "=Zo\xEB \"Ann\":");  // the record keeps its bytes
}

// How a file stands when the test finishes.
enum class File {
    Absent,
    Ready,
    // Mode 0444, which stops only an unprivileged writer.
    ReadOnly,
    // Locked by a HeldLock in the test process while the child runs.
    Locked,
    // A FIFO nobody opens for reading, whose append fails with ENXIO.
    FifoWithoutReader
};

// Turns a finish outcome into text the child can hand back: 0 is saved, any other code shows its
// number.
std::string errorText(int code) {
    return code == 0 ? "saved" : "error " + std::to_string(code);
}

// The result line is written first, and a failure of either file still lets the other be written.
// A missing file is not an error; a read-only log gives 5, a log locked past the wait 32, and a
// results FIFO with no reader 1000 + ENXIO, the code also reported when both fail.
TEST(ItemLog, TheResultLineComesFirstAndNeitherFailureLosesTheOther) {
    struct Case {
        const char* name;
        File results;
        File itemLog;
        int code;  // of the failure the finish reports; 0 for none
    };
    const Case cases[] = {
        {"no item log", File::Ready, File::Absent, 0},
        {"both saved", File::Ready, File::Ready, 0},
        {"no results file", File::Absent, File::Ready, 0},
        {"item log read-only", File::Ready, File::ReadOnly, 5},
        {"item log locked past the wait", File::Ready, File::Locked, 32},
        {"result line fails", File::FifoWithoutReader, File::Ready, 1000 + ENXIO},
        {"both fail: the result line's failure is shown", File::FifoWithoutReader, File::Locked, 1000 + ENXIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        const RunPaths paths = pathsIn(dir);
        writeBytes(paths.wordFile, testing::numberedWordFile(120));
        std::optional<testing::HeldLock> holder;
        for (const auto& [state, path] : {std::pair{c.results, paths.resultsFile}, {c.itemLog, paths.itemLogFile}}) {
            if (state == File::Absent) continue;
            if (state == File::FifoWithoutReader) {
                ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
            } else {
                // Files start non-empty, so the log gets no header and the result line follows the
                // kept line.
                writeBytes(path, "kept\r\n");
            }
            ::chmod(path.c_str(), state == File::ReadOnly ? 0444 : 0666);
            if (state == File::Locked) holder.emplace(path);
        }
        // Root writes past every permission, so the test is taken as an ordinary user.
        const std::string outcome = testing::inChildText([&] {
            if (!testing::becomeUnprivileged()) return std::string("cannot drop root");
            testing::SilentWindow window("Ann");
            TestRun run(window, paths);
            run.start(9999, "English 10K", true);
            run.nextWord();
            try {
                while (run.state() == RunState::Answering) run.answerNo(250.0);
            } catch (const EInOutError& e) {
                return errorText(e.code());
            }
            return errorText(0);
        });
        // The lock is released only after the child is done, so the locked case outlasts the wait.
        holder.reset();
        EXPECT_EQ(outcome, errorText(c.code));

        // All 120 answers were no, so every score in the record is 0.
        const std::string record = "Ann: 0: 0: English 10K 0 0 0 0 0: 0 \r\n";
        if (c.results == File::Ready) {
            EXPECT_EQ(readBytes(paths.resultsFile), "kept\r\n" + record);
        }
        if (c.results == File::Absent) {
            EXPECT_FALSE(std::filesystem::exists(paths.resultsFile));
        }
        if (c.itemLog == File::Absent) {
            EXPECT_FALSE(std::filesystem::exists(paths.itemLogFile));
        }
        if (c.itemLog == File::ReadOnly || c.itemLog == File::Locked) {
            EXPECT_EQ(readBytes(paths.itemLogFile), "kept\r\n");
        }
        if (c.itemLog == File::Ready) {
            const std::string log = readBytes(paths.itemLogFile);
            EXPECT_EQ(log.substr(0, 6), "kept\r\n");  // not empty: no header
            std::size_t rows = 0;
            // Each row must begin with the same 39 bytes: the 21-byte moment with its comma, Ann,
            // 9999 and the start of the word list. The loop steps from one CR LF to the next,
            // counting rows.
            for (std::size_t at = 6; at < log.size(); at = log.find("\r\n", at) + 2, ++rows)
                EXPECT_EQ(log.compare(at, 39, "2024-03-05T14:07:09Z,Ann,9999,English 1"), 0) << rows;
            // One row per item.
            EXPECT_EQ(rows, 120u);
        }
    }
}

}  // namespace
}  // namespace qvox
