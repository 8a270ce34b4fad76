// The store of one working folder: tests in progress in an SQLite database
// in the folder, finished results appended to the folder's results file and
// item log through the engine's one save of a finished test (both files'
// locks, in one order). One server process owns a folder at a time (a second
// one is refused at open); the results files may still be shared with
// desktop copies and other programs, as always.
//
// Exactly-once saving: before the appends both files' sizes, taken under
// their locks, are recorded in the database, in one commit made durable
// before either append; if the
// process dies after an append but before the appends are marked done, the
// next finish finds the bytes at or after that size and marks it done
// instead of appending again.
//
// Speed: the connection's statements are prepared once (BEGIN and COMMIT
// too); commits are not synced (WAL, synchronous=NORMAL) except the one mark
// a save needs, which is synced after the connection's lock is let go; a
// thread of the store's own checkpoints the WAL every second, so that no
// request's commit pays for a checkpoint. A set is one write transaction of
// two reads (the test's row, its sets) and one insert; the connection has
// no mutex of SQLite's own, dbMutex_ being the one that counts.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <sys/types.h>
#include <utility>

#include "server/store.h"

struct sqlite3;

namespace qvox::server {
namespace sqlite {
class StatementCache;
}

inline constexpr const char* kDatabaseName = "q_vox_tests.sqlite";

class SqliteStore final : public Store {
public:
    // Opens (creating when missing) the database and the two results files in
    // folder. Throws std::runtime_error with a message for people when the
    // folder cannot be used or another server has it open.
    explicit SqliteStore(const std::string& folder);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    bool local() const noexcept override { return true; }
    void createTest(const std::string& token, const std::string& identity, std::int32_t code) override;
    StartResult createTest(const std::string& token, const std::string& identity, std::int32_t code,
                           const ClassTest& inClass) override;
    std::vector<ClassChange> classChanges(long long classId, long long& cursor) override;
    std::optional<StoredTest> loadTest(const std::string& token) override;
    RecordResult recordSet(const std::string& token, int set, const SetAnswers& answers) override;
    Recorded recordAndLoad(const std::string& token, int set, const SetAnswers& answers) override;
    SaveOutcome finish(const std::string& token, const FinishedTest& test) override;
    std::vector<std::string> unfinishedSaves() override;
    void keepWordList(const std::string& id, const std::string& text) override;
    std::optional<std::string> wordListText(const std::string& id) override;
    void setTestWordList(const std::string& token, const std::string& id) override;
    std::string claimRequestKey(const std::string& key, const std::string& token) override;
    std::vector<std::string> testsWithoutSummary(int limit) override;
    void keepSummary(const std::string& token, const TestSummary& summary) override;
    int removeAbandoned(std::chrono::system_clock::time_point before) override;
    int removeOldSets(std::chrono::system_clock::time_point before, int limit) override;

    const std::string& resultsPath() const noexcept { return resultsPath_; }
    const std::string& itemLogPath() const noexcept { return itemLogPath_; }

private:
    struct FileMark {
        int state = 0;  // not begun, pending (offset noted), done
        long long offset = 0;
    };
    struct FileMarks {
        FileMark results;
        FileMark items;
    };
    // What a test's row says beyond StoredTest.
    struct TestRowFlags {
        bool inClass = false;
        bool setsRemoved = false;
    };
    // Inside a transaction the caller holds.
    std::optional<StoredTest> loadIn(const std::string& token, TestRowFlags* flags = nullptr);
    void setFileStates(const std::string& token, const FileMarks& marks);
    // Makes the connection's last commit durable (fdatasync of the WAL).
    void syncLog();
    void checkpointLoop();
    void checkpoint() noexcept;
    void exec(const char* sql);
    // Inside a write transaction: the new test's row, in a class when inClass
    // is given. A token already taken throws std::logic_error.
    void insertIn(const std::string& token, const std::string& identity, std::int32_t code, const ClassTest* inClass);
    // Inside a write transaction: numbers a change of the test, if it is a class's.
    void markChanged(const std::string& token);
    void open();
    void close() noexcept;
    // The connection, locked, after checking that the folder's database is
    // still the file this store opened (see checkFile).
    std::unique_lock<std::mutex> use();
    // A database deleted while the server runs is written back from the open
    // connection at once; one replaced by another file is refused (and the
    // server's own copy kept beside it). Throws StoreUnavailable when the
    // store cannot go on.
    void checkFile();
    bool backupTo(const std::string& path);

    std::string folder_;
    std::string resultsPath_;
    std::string itemLogPath_;
    std::string dbPath_;
    std::pair<dev_t, ino_t> opened_{};  // the database file this store opened
    std::string lost_;                   // why the store no longer works, once it does not
    sqlite3* db_ = nullptr;
    int ownerFd_ = -1;  // held for the store's life: the folder's one-server lock
    std::mutex dbMutex_;  // one connection; a transaction's statements must not interleave
    // Whether dbMutex_'s holder is a thread that never waits (see use()).
    std::atomic<bool> quickHolder_{false};
    static constexpr std::chrono::microseconds kQuickSpin{50};
    static constexpr std::chrono::microseconds kQuickWait{500};
    bool waitForQuickHolder(std::unique_lock<std::mutex>& lock);
    std::unique_ptr<sqlite::StatementCache> statements_;  // the connection's, under dbMutex_
    // Finishes of one test run one at a time; different tests' in parallel.
    std::array<std::mutex, 64> finishMutexes_;
    // Held from reading the files' sizes to the end of the appends, and
    // across a recovery's look at the files: no two of this server's saves
    // can share an offset, and a line at an offset another test's mark
    // claims is that test's, however alike the lines are.
    std::mutex appendMutex_;
    // Whether another test than token has a mark at that offset of the file
    // (column: results or items) in that folder.
    bool claimedElsewhere(const std::string& token, const char* column, const std::string& folder, long long offset);

    static constexpr std::chrono::seconds kCheckpointEvery{1};
    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    bool stopping_ = false;
    std::thread checkpointer_;  // started last, stopped first
};

}  // namespace qvox::server
