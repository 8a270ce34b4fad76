// The store of one working folder: tests in progress in an SQLite database
// in the folder, finished results appended to the folder's results file and
// item log through the engine's locked append. One server process owns a
// folder at a time (a second one is refused at open); the results files may
// still be shared with desktop copies and other programs, as always.
//
// Exactly-once saving: before each append the file's size is recorded in the
// database; if the process dies after the append but before the append is
// marked done, the next finish finds the bytes at or after that size and
// marks it done instead of appending again.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <utility>

#include "server/store.h"

struct sqlite3;

namespace qvox::server {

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

    void createTest(const std::string& token, const std::string& identity, std::int32_t code) override;
    StartResult createTest(const std::string& token, const std::string& identity, std::int32_t code,
                           const ClassTest& inClass) override;
    std::optional<StoredTest> loadTest(const std::string& token) override;
    RecordResult recordSet(const std::string& token, int set, const SetAnswers& answers) override;
    SaveOutcome finish(const std::string& token, const FinishedTest& test) override;
    std::vector<std::string> unfinishedSaves() override;
    void keepWordList(const std::string& id, const std::string& text) override;
    std::optional<std::string> wordListText(const std::string& id) override;
    void setTestWordList(const std::string& token, const std::string& id) override;
    std::string claimRequestKey(const std::string& key, const std::string& token) override;
    int removeAbandoned(std::chrono::system_clock::time_point before) override;

    const std::string& resultsPath() const noexcept { return resultsPath_; }
    const std::string& itemLogPath() const noexcept { return itemLogPath_; }

private:
    struct FileStep;
    bool saveFile(const std::string& token, const FileStep& step, const std::string& body, std::string& reason);
    void setFileState(const std::string& token, const FileStep& step, int state, long long offset);
    void exec(const char* sql);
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
    // Finishes of one test run one at a time; different tests' in parallel.
    std::array<std::mutex, 64> finishMutexes_;
};

}  // namespace qvox::server
