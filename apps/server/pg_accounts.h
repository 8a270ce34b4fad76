// The AccountStore in PostgreSQL, on the test store's pool of connections:
// teachers, sessions, classes and extra attempts shared by every server
// process on the database (docs/database.md has the tables).
#pragma once

#include "server/account_store.h"
#include "server/pg_store.h"

namespace qvox::server {

// AccountStore kept in PostgreSQL, sharing the test store's pool of connections. Each override is
// one transaction, and nothing is cached between calls.
class PgAccounts final : public AccountStore {
public:
    // Only a reference is held, so the PgStore must outlive this object.
    explicit PgAccounts(PgStore& pool) : pool_(pool) {}

    bool addTeacher(const std::string& name, const std::string& passwordHash) override;
    std::optional<TeacherAccount> teacher(const std::string& name) override;
    std::vector<std::string> teacherNames() override;
    bool removeTeacher(const std::string& name) override;
    bool setPassword(const std::string& name, const std::string& passwordHash) override;
    void addSession(const std::string& hash, long long teacher, Clock::time_point now) override;
    std::optional<SignedIn> session(const std::string& hash, Clock::time_point now, std::chrono::seconds idle) override;
    void endSession(const std::string& hash) override;
    ClassRecord addClass(long long teacher, const ClassSettings& settings, const std::string& token,
                         const std::string& folder, Clock::time_point now) override;
    std::vector<ClassRecord> classes(long long teacher) override;
    std::optional<ClassRecord> classById(long long id) override;
    std::optional<ClassRecord> classByToken(const std::string& token) override;
    std::vector<ClassRecord> classesNamed(const std::string& name) override;
    void setOpen(long long id, bool open) override;
    int allowAnother(long long classId, const std::string& takerKey) override;
    int extraAttempts(long long classId, const std::string& takerKey) override;

private:
    // Runs one SELECT of kClassColumns filtered by where, with key bound as $1, and returns the
    // rows ordered by id as ClassRecords.
    std::vector<ClassRecord> selectClasses(const std::string& where, const database::Param& key);

    // The pool every method borrows a connection from. It also turns database errors into
    // StoreUnavailable.
    PgStore& pool_;
};

}  // namespace qvox::server
