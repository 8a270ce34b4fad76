// The folder's store: answers kept once, and a finished test saved exactly
// once whatever happens between the append and marking it done.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <csignal>
#include <sys/resource.h>

#include "engine/item_log.h"
#include "engine/locked_append.h"
#include "server/no_wait.h"
#include "server/replay.h"
#include "server/sqlite_store.h"
#include "results/record.h"
#include "server/save_retry.h"
#include "tests/server/record_contract.h"
#include "tests/server/retention_contract.h"
#include "tests/support/work_dir.h"

namespace qvox::server {
namespace {

using qvox::testing::TempDir;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

SetAnswers answers(const std::string& yn, double rt = 400) {
    SetAnswers set;
    set.answers = yn;
    set.rtMs.fill(rt);
    set.answeredAt = std::chrono::system_clock::from_time_t(1'800'000'000);
    return set;
}

// A test with all 20 sets in the store, and what finish is to append.
FinishedTest answerAll(Store& store, const std::string& token) {
    store.createTest(token, "Ana", 17);
    for (int set = 1; set <= kSetsPerTest; ++set)
        EXPECT_EQ(store.recordSet(token, set, answers(set % 2 ? "yynyny" : "nyyyny")), RecordResult::Recorded);
    WordFileCache words(QVOX_WORD_FILE);
    return replay(words, *store.loadTest(token)).saved;
}

// What a crash leaves when it comes after the append of a file, before the
// store marked it done: the size before, the append, a pending mark.
void appendAsIfCrashed(const TempDir& dir, const std::string& token, const char* column, const std::string& file,
                       const std::string& body, const std::string& header = {}) {
    const auto before = std::filesystem::file_size(dir.file(file));
    if (!body.empty()) {
        ASSERT_TRUE(appendToExistingFile(dir.file(file), body, header));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file(kDatabaseName).c_str(), &db), SQLITE_OK);
    const std::string sql = std::string("UPDATE tests SET ") + column + "_state = 1, " + column +
                            "_offset = " + std::to_string(before) + " WHERE token = '" + token + "'";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

const std::string kToken = "00112233445566778899aabbccddeeff";
const std::string kHeader = itemLogHeaderLine(ItemLogForm::WithTestId);

TEST(SqliteStore, SetsAreKeptOnceInOrderAndSurviveReopening) {
    TempDir dir;
    {
        SqliteStore store(dir.path().string());
        store.createTest(kToken, "Ana", 17);
        EXPECT_THROW(store.createTest(kToken, "Bo", 1), std::logic_error);
        EXPECT_EQ(store.recordSet(kToken, 2, answers("yyyyyy")), RecordResult::OutOfOrder);
        EXPECT_EQ(store.recordSet(kToken, 1, answers("yyyyyy", 512.25)), RecordResult::Recorded);
        EXPECT_EQ(store.recordSet(kToken, 1, answers("yyyyyy", 512.25)), RecordResult::Repeated);
        EXPECT_EQ(store.recordSet(kToken, 1, answers("yyyyyy", 512.5)), RecordResult::Conflict);
        EXPECT_EQ(store.recordSet(std::string(32, 'f'), 1, answers("yyyyyy")), RecordResult::NotFound);
        EXPECT_FALSE(store.loadTest(std::string(32, 'f')));
    }
    SqliteStore store(dir.path().string());
    const auto test = store.loadTest(kToken);
    ASSERT_TRUE(test);
    EXPECT_EQ(test->identity, "Ana");
    EXPECT_EQ(test->code, 17);
    ASSERT_EQ(test->sets.size(), 1u);
    EXPECT_TRUE(test->sets[0].sameBody(answers("yyyyyy", 512.25)));
    EXPECT_FALSE(test->outcome);
}

// Commits go to the WAL; unless the store's own checkpoints copy them into
// the database, the WAL grows for as long as the server runs.
TEST(SqliteStore, CommitsReachTheDatabaseFileWhileTheStoreRuns) {
    TempDir dir;
    SqliteStore store(dir.path().string());
    const auto size = [&] { return std::filesystem::file_size(dir.file(kDatabaseName)); };
    const auto before = size();
    for (int t = 0; t < 40; ++t) {
        const std::string token = std::string(30, 'c') + std::to_string(10 + t);
        store.createTest(token, "Ana", 17);
        for (int set = 1; set <= 5; ++set) ASSERT_EQ(store.recordSet(token, set, answers("yynyny")), RecordResult::Recorded);
    }
    // A checkpoint a second: given ten, on the busiest machine.
    for (int i = 0; i < 200 && size() <= before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GT(size(), before);
}

// An I/O thread may wait a moment for another I/O thread's set, never for a
// worker that itself waits: here on another program's lock on the file.
TEST(SqliteStore, AThreadThatMustNotWaitLeavesTheSetToAWorkerBehindALockedFile) {
    TempDir dir;
    SqliteStore store(dir.path().string());
    store.createTest(kToken, "Ana", 17);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file(kDatabaseName).c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::atomic<bool> started{false};
    RecordResult workerResult = RecordResult::NotFound;
    std::thread worker([&] {
        started = true;
        workerResult = store.recordSet(kToken, 1, answers("yyyyyy"));
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the worker is in SQLite's wait now
    {
        NoWaiting ioThread;
        EXPECT_THROW(store.recordAndLoad(kToken, 1, answers("yyyyyy")), WouldWait);
    }
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    worker.join();
    EXPECT_EQ(workerResult, RecordResult::Recorded);
    NoWaiting ioThread;
    EXPECT_EQ(store.recordAndLoad(kToken, 1, answers("yyyyyy")).result, RecordResult::Repeated);
}

TEST(SqliteStore, ASetAndTheTestAfterItComeInOneTransaction) {
    TempDir dir;
    SqliteStore store(dir.path().string());
    testing::checkRecordAndLoad(store);
}

TEST(SqliteStore, RacingRequestsForOneSetRecordItOnce) {
    TempDir dir;
    SqliteStore store(dir.path().string());
    store.createTest(kToken, "Ana", 17);
    std::vector<RecordResult> results(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = store.recordSet(kToken, 1, answers("ynynyn")); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(std::count(results.begin(), results.end(), RecordResult::Recorded), 1);
    EXPECT_EQ(std::count(results.begin(), results.end(), RecordResult::Repeated), 7);
    EXPECT_EQ(store.recordSet(kToken, 3, answers("ynynyn")), RecordResult::OutOfOrder);
}

TEST(SqliteStore, FinishSavesOnceAndAgainAppendsNothing) {
    TempDir dir;
    SqliteStore store(dir.path().string());
    const FinishedTest test = answerAll(store, kToken);
    EXPECT_EQ(store.recordSet(kToken, 21, answers("yyyyyy")), RecordResult::Finished);
    EXPECT_EQ(store.unfinishedSaves(), std::vector<std::string>{kToken});
    const SaveOutcome first = store.finish(kToken, test);
    EXPECT_TRUE(first.saved) << first.reason;
    EXPECT_TRUE(store.finish(kToken, test).saved);
    EXPECT_EQ(readAll(dir.file("q_vox_dat.txt")), test.resultLine);
    EXPECT_EQ(readAll(dir.file("q_vox_items.csv")), kHeader + test.itemRows);
    EXPECT_TRUE(store.unfinishedSaves().empty());
    EXPECT_TRUE(store.loadTest(kToken)->outcome->saved);
}

// A crash between an append and its mark, for each file and for "the append
// never happened": the next finish completes the save with every byte once.
TEST(SqliteStore, ACrashBetweenAppendAndMarkNeitherLosesNorDoublesTheSave) {
    struct Case {
        const char* name;
        bool lineLanded;
        bool rowsPending;  // the line done, the rows' append cut short
        bool rowsLanded;
        bool markedTogether = false;  // both files' sizes noted in one mark before the line's append
    };
    const Case cases[] = {
        {"line appended, not marked", true, false, false},
        {"line pending, never appended", false, false, false},
        {"rows appended, not marked", true, true, true},
        {"rows pending, never appended", true, true, false},
        {"both pending, nothing appended", false, false, false, true},
        {"both pending, the line appended", true, false, false, true},
        {"both pending, both appended", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        FinishedTest test;
        const std::string other = "Someone else: 50: 0: English 10K 1 0 0 0 0: 0 \r\n";
        {
            SqliteStore store(dir.path().string());
            test = answerAll(store, kToken);
            // A desktop copy saved before, and one between the size and the append.
            ASSERT_TRUE(appendToExistingFile(dir.file("q_vox_dat.txt"), other));
            appendAsIfCrashed(dir, kToken, "results", "q_vox_dat.txt", "");
            if (c.markedTogether) appendAsIfCrashed(dir, kToken, "items", "q_vox_items.csv", "");
            ASSERT_TRUE(appendToExistingFile(dir.file("q_vox_dat.txt"), other));
            if (c.lineLanded) {
                ASSERT_TRUE(appendToExistingFile(dir.file("q_vox_dat.txt"), test.resultLine));
            }
            if (c.markedTogether && c.rowsLanded) {
                ASSERT_TRUE(appendToExistingFile(dir.file("q_vox_items.csv"), test.itemRows, kHeader));
            }
            if (c.rowsPending) {
                sqlite3* db = nullptr;
                sqlite3_open(dir.file(kDatabaseName).c_str(), &db);
                sqlite3_exec(db, "UPDATE tests SET results_state = 2", nullptr, nullptr, nullptr);
                sqlite3_close(db);
                appendAsIfCrashed(dir, kToken, "items", "q_vox_items.csv", c.rowsLanded ? test.itemRows : "",
                                  kHeader);
            }
        }
        SqliteStore store(dir.path().string());  // the restart
        EXPECT_EQ(store.unfinishedSaves(), std::vector<std::string>{kToken});
        EXPECT_TRUE(store.finish(kToken, test).saved);
        const std::string results = readAll(dir.file("q_vox_dat.txt"));
        EXPECT_EQ(count(results, test.resultLine), 1u);
        EXPECT_EQ(count(results, other), 2u);
        EXPECT_EQ(readAll(dir.file("q_vox_items.csv")), kHeader + test.itemRows);
    }
}

TEST(SqliteStore, ACrashedSaveIsNotTakenForAnotherTestsIdenticalLine) {
    TempDir dir;
    const std::string twin(32, '7');
    FinishedTest test;
    {
        SqliteStore store(dir.path().string());
        test = answerAll(store, kToken);
        ASSERT_EQ(answerAll(store, twin).resultLine, test.resultLine) << "the same taker, code and answers";
        // The first test's save marked where its line would go, and the
        // server died before the append; the twin's line then landed there.
        appendAsIfCrashed(dir, kToken, "results", "q_vox_dat.txt", "");
        EXPECT_TRUE(store.finish(twin, test).saved);
    }
    SqliteStore store(dir.path().string());
    EXPECT_TRUE(store.finish(kToken, test).saved);
    EXPECT_EQ(count(readAll(dir.file("q_vox_dat.txt")), test.resultLine), 2u) << "one line for each test";
    EXPECT_EQ(count(readAll(dir.file("q_vox_items.csv")), test.itemRows), 2u);
}

TEST(SqliteStore, AFailedSaveLeavesBothFilesAsTheyWereAndIsCompletedLater) {
    TempDir dir;
    SqliteStore store(dir.path().string());
    const FinishedTest test = answerAll(store, kToken);
    // The results file's name taken by a folder: no append can reach it.
    std::filesystem::remove(dir.file("q_vox_dat.txt"));
    std::filesystem::create_directory(dir.file("q_vox_dat.txt"));
    const SaveOutcome failed = store.finish(kToken, test);
    EXPECT_FALSE(failed.saved);
    EXPECT_NE(failed.reason.find("q_vox_dat.txt"), std::string::npos) << failed.reason;
    EXPECT_EQ(failed.reason.find(dir.path().string()), std::string::npos) << "no server paths for the taker";
    EXPECT_EQ(readAll(dir.file("q_vox_items.csv")), "");
    EXPECT_FALSE(store.loadTest(kToken)->outcome->saved);
    EXPECT_EQ(store.unfinishedSaves(), std::vector<std::string>{kToken});

    std::filesystem::remove(dir.file("q_vox_dat.txt"));
    const SaveOutcome later = store.finish(kToken, test);
    EXPECT_TRUE(later.saved) << later.reason;
    EXPECT_EQ(readAll(dir.file("q_vox_dat.txt")), test.resultLine);
    EXPECT_EQ(readAll(dir.file("q_vox_items.csv")), kHeader + test.itemRows);
}

// The log the server appends to may be one a desktop copy began, of the
// first form, or one cut short: the rows keep the log's form and start on a
// line of their own.
TEST(SqliteStore, RowsKeepTheLogsFormAndStartOnALineOfTheirOwn) {
    const std::string firstHeader = itemLogHeaderLine(ItemLogForm::First);
    const std::string cut = "2026-01-01T00:00:00Z,Bo,7,English 10K,1,1,wo";
    struct Case {
        const char* name;
        std::string before;
        bool firstForm;
        std::string between;  // what the save puts before the rows
    };
    const Case cases[] = {
        {"empty", "", false, kHeader},
        {"first form", firstHeader, true, ""},
        {"first form, cut short", firstHeader + cut, true, "\r\n"},
        {"with test ids, cut short", kHeader + cut, false, "\r\n"},
        {"with test ids, ends in CR", kHeader + cut + "\r", false, "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        SqliteStore store(dir.path().string());
        const FinishedTest test = answerAll(store, kToken);
        std::ofstream(dir.file("q_vox_items.csv"), std::ios::binary) << c.before;
        EXPECT_TRUE(store.finish(kToken, test).saved);
        EXPECT_EQ(readAll(dir.file("q_vox_items.csv")),
                  c.before + c.between + (c.firstForm ? test.itemRowsFirstForm : test.itemRows));
    }
}

// The item log's rows carry the name as typed and an id that is the same
// each time the test is replayed, and differs from test to test.
TEST(SqliteStore, RowsCarryTheNameAsTypedAndAStableTestId) {
    TempDir dir;
    SqliteStore store(dir.path().string());
    const std::string name = "Nguy\xE1\xBB\x85n Th\xE1\xBB\x8B H\xC6\xB0\xC6\xA1ng";  // Nguyễn Thị Hương
    store.createTest(kToken, name, 17);
    for (int set = 1; set <= kSetsPerTest; ++set) store.recordSet(kToken, set, answers("yynyny"));
    WordFileCache words(QVOX_WORD_FILE);
    const FinishedTest test = replay(words, *store.loadTest(kToken)).saved;
    EXPECT_EQ(test.resultLine.substr(0, 17), "Nguy?n Th? H??ng:");
    const std::string id = testIdForToken(kToken);
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(id, testIdForToken(std::string(32, 'f')));
    EXPECT_EQ(id, testIdForToken(kToken));
    EXPECT_EQ(test.itemRows.find(kToken), std::string::npos) << "the log does not give the token away";
    const std::string firstRow = test.itemRows.substr(0, test.itemRows.find("\r\n"));
    EXPECT_NE(firstRow.find("," + name + ",17,"), std::string::npos) << firstRow;
    EXPECT_TRUE(firstRow.ends_with("," + id)) << firstRow;
    EXPECT_NE(test.itemRowsFirstForm.find(",Nguy?n Th? H??ng,17,"), std::string::npos);
    EXPECT_EQ(replay(words, *store.loadTest(kToken)).saved.itemRows, test.itemRows);
}

// A full disk, made by a file size limit on this process: every write past
// it fails as ENOSPC would, until the limit is lifted.
class FullDisk {
public:
    FullDisk() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit full = saved_;
        full.rlim_cur = 1;
        ::setrlimit(RLIMIT_FSIZE, &full);
    }
    ~FullDisk() { end(); }
    void end() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, signal_);
    }

private:
    rlimit saved_{};
    void (*signal_)(int) = nullptr;
};

TEST(SqliteStore, AFailedCommitLeavesNothingAndTheStoreWorksOnceTheFaultIsGone) {
    TempDir dir;
    SqliteStore store(dir.path().string());
    store.createTest(kToken, "Ana", 17);
    const std::string lost = std::string(32, 'c');
    {
        FullDisk full;
        EXPECT_THROW(store.createTest(lost, "Bo", 1), StoreUnavailable);
        EXPECT_THROW(store.recordSet(kToken, 1, answers("yyyyyy")), StoreUnavailable);
        full.end();
        // The same connection, after the fault: nothing half-done, nothing stuck.
        EXPECT_FALSE(store.loadTest(lost));
        store.createTest(lost, "Bo", 1);
        EXPECT_EQ(store.recordSet(kToken, 1, answers("yyyyyy")), RecordResult::Recorded);
    }
    EXPECT_TRUE(store.loadTest(lost));
    EXPECT_EQ(store.loadTest(kToken)->sets.size(), 1u);
}

TEST(SqliteStore, AbandonedTestsAreRemovedAndFinishedOrRecentOnesStay) {
    TempDir dir;
    SqliteStore store(dir.path().string());
    const auto at = [](long long seconds) {
        SetAnswers set = answers("yyyyyy");
        set.answeredAt = std::chrono::system_clock::from_time_t(seconds);
        return set;
    };
    const std::string abandoned(32, '1'), recent(32, '2'), finished(32, '3');
    store.createTest(abandoned, "Gone", 1);
    store.recordSet(abandoned, 1, at(1'800'000'000));
    store.createTest(recent, "Here", 2);
    store.recordSet(recent, 1, at(1'800'000'000));
    store.recordSet(recent, 2, at(2'000'000'000));
    store.createTest(finished, "Done", 3);
    for (int set = 1; set <= kSetsPerTest; ++set) store.recordSet(finished, set, at(1'800'000'000));
    EXPECT_EQ(store.claimRequestKey("key-of-a-start-0001", abandoned), abandoned);
    EXPECT_EQ(store.claimRequestKey("key-of-a-start-0001", recent), abandoned) << "a key is bound once";

    EXPECT_EQ(store.removeAbandoned(std::chrono::system_clock::from_time_t(1'900'000'000)), 1);
    EXPECT_FALSE(store.loadTest(abandoned));
    EXPECT_EQ(store.loadTest(recent)->sets.size(), 2u);
    EXPECT_EQ(store.loadTest(finished)->sets.size(), 20u);
    EXPECT_EQ(store.unfinishedSaves(), std::vector<std::string>{finished});
}

TEST(SqliteStore, OnlyOldSavedTestsLoseTheirSetsAndTheirLinesStay) {
    TempDir dir;
    SqliteStore store(dir.path().string());
    WordFileCache words(QVOX_WORD_FILE);
    testing::checkOnlyOldSavedTestsLoseTheirSets(store, words);
    const std::string results = readAll(dir.file("q_vox_dat.txt"));
    EXPECT_EQ(std::count(results.begin(), results.end(), '\n'), 3) << results;
    const std::string rows = readAll(dir.file("q_vox_items.csv"));
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 1 + 3 * 120);
}

// A folder from before summaries were kept: the server fills them in from
// the sets, and until then the test keeps its sets.
TEST(SqliteStore, TestsSavedBeforeSummariesGetThemFromTheirSets) {
    TempDir dir;
    SqliteStore store(dir.path().string());
    const FinishedTest test = answerAll(store, kToken);
    ASSERT_TRUE(store.finish(kToken, test).saved);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file(kDatabaseName).c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE tests SET finished_ms = NULL, yes_counts = NULL, raw = NULL, adjusted = NULL,"
                               " test_id = NULL", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const auto future = std::chrono::system_clock::from_time_t(1'900'000'000);  // after its last answer
    EXPECT_FALSE(store.loadTest(kToken)->summary);
    EXPECT_EQ(store.removeOldSets(future, 10), 0) << "no summary yet: the sets stay";

    WordFileCache words(QVOX_WORD_FILE);
    EXPECT_EQ(fillSummaries(store, words, 10), 1);
    EXPECT_TRUE(store.testsWithoutSummary(10).empty());
    const auto summary = store.loadTest(kToken)->summary;
    ASSERT_TRUE(summary);
    testing::expectSameSummary(*summary, test.summary);
    // The summary says what the result line says.
    const auto record = results::parseRecord(test.resultLine.substr(0, test.resultLine.size() - 2));
    ASSERT_TRUE(record);
    for (std::size_t level = 0; level < summary->yes.size(); ++level)
        EXPECT_EQ(summary->yes[level], record->counts[level]) << level;
    EXPECT_EQ(summary->raw, record->raw);
    EXPECT_EQ(summary->adjusted, record->adjusted);
    EXPECT_EQ(summary->testId, testIdForToken(kToken));
    EXPECT_EQ(store.removeOldSets(future, 10), 1);
}

TEST(SqliteStore, ADatabaseDeletedWhileInUseIsWrittenBackAndOneReplacedIsRefused) {
    TempDir dir;
    const std::string other = std::string(32, 'e');
    {
        SqliteStore store(dir.path().string());
        store.createTest(kToken, "Ana", 17);
        EXPECT_EQ(store.recordSet(kToken, 1, answers("yyyyyy")), RecordResult::Recorded);
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(dir.file(kDatabaseName) + suffix);
        // Noticed at the next request, and nothing is lost.
        store.createTest(other, "Bo", 2);
        EXPECT_TRUE(std::filesystem::exists(dir.file(kDatabaseName)));
        EXPECT_EQ(store.loadTest(kToken)->sets.size(), 1u);
    }
    {
        SqliteStore store(dir.path().string());  // a restart finds both
        EXPECT_EQ(store.loadTest(kToken)->sets.size(), 1u);
        EXPECT_TRUE(store.loadTest(other));

        // Another file under the name: refused, named, and this store's copy kept.
        std::filesystem::rename(dir.file(kDatabaseName), dir.file("moved.sqlite"));
        std::ofstream(dir.file(kDatabaseName)) << "not the store";
        try {
            store.loadTest(kToken);
            ADD_FAILURE() << "a replaced database was used";
        } catch (const StoreUnavailable& refused) {
            EXPECT_NE(std::string(refused.what()).find(dir.file(kDatabaseName)), std::string::npos) << refused.what();
        }
        EXPECT_THROW(store.createTest(std::string(32, 'd'), "Cy", 3), StoreUnavailable);
    }
    sqlite3* copy = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file(std::string(kDatabaseName) + ".server-copy").c_str(), &copy), SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(copy, "SELECT count(*) FROM tests", -1, &select, nullptr);
    ASSERT_EQ(sqlite3_step(select), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(select, 0), 2);
    sqlite3_finalize(select);
    sqlite3_close(copy);
}

}  // namespace
}  // namespace qvox::server
