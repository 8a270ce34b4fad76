// The Store in PostgreSQL (q_vox_server --database postgresql://...): tests
// in progress, their answered sets and the finished results live in one
// database that any number of server processes share. docs/database.md has
// the schema.
//
// Every method is one transaction that first locks the test's row, so that
// requests for one test from different processes take turns and the check
// and the write of recordSet and finish are one step. A finished result (its
// result line, its 120 item rows and the finish time) is stored in the same
// transaction that marks the test saved: there is never half a result.
//
// Connections come from a small pool, one per request under way; a broken
// one is replaced on its next use. When the database cannot be reached every
// method throws StoreUnavailable and has changed nothing.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "database/connection.h"
#include "server/store.h"

namespace qvox::server {

class PgStore : public Store {
public:
    // Connects, and brings the schema up to date (see database/schema.h).
    // Throws StoreUnavailable when the database cannot be reached, and
    // database::DatabaseError for a schema this program must not touch.
    explicit PgStore(std::string url, int maxConnections = 8);
    ~PgStore() override;

    void createTest(const std::string& token, const std::string& identity, std::int32_t code) override;
    StartResult createTest(const std::string& token, const std::string& identity, std::int32_t code,
                           const ClassTest& inClass) override;
    std::vector<ClassChange> classChanges(long long classId, long long& cursor) override;
    long long classResultPage(long long classId, bool itemLog, long long after, long long& upTo, long long limit,
                              std::string& out) override;
    std::optional<StoredTest> loadTest(const std::string& token) override;
    RecordResult recordSet(const std::string& token, int set, const SetAnswers& answers) override;
    // One statement, q_vox_record_set: one round trip, one transaction.
    Recorded recordAndLoad(const std::string& token, int set, const SetAnswers& answers) override;
    // The last set and the result in one call of q_vox_record_set: one
    // transaction, no lock that other finishes wait for.
    bool savesWithLastSet() const noexcept override { return true; }
    Recorded recordLastSet(const std::string& token, const SetAnswers& answers, const FinishedTest& finished) override;
    SaveOutcome finish(const std::string& token, const FinishedTest& test) override;
    std::vector<std::string> unfinishedSaves() override;
    void keepWordList(const std::string& id, const std::string& text) override;
    std::optional<std::string> wordListText(const std::string& id) override;
    void setTestWordList(const std::string& token, const std::string& id) override;
    std::string claimRequestKey(const std::string& key, const std::string& token) override;
    int removeAbandoned(std::chrono::system_clock::time_point before) override;
    int removeOldSets(std::chrono::system_clock::time_point before, int limit) override;

    // Runs body in a transaction on a pooled connection; DatabaseError that
    // means "not now" becomes StoreUnavailable. The accounts' store shares the pool.
    void transaction(const std::function<void(database::Connection&)>& body);

private:
    Recorded record(const std::string& token, int set, const SetAnswers& answers, const FinishedTest* finished);
    // Runs body on a pooled connection; DatabaseError becomes
    // StoreUnavailable. body must be safe to run twice: after a failure
    // that may pass it is run once more on a new connection.
    void withConnection(const std::function<void(database::Connection&)>& body);

    std::string url_;
    int maxConnections_;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<database::Connection>> idle_;
    int open_ = 0;
};

}  // namespace qvox::server
