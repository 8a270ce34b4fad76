// The AccountStore in the working folder's SQLite file, on a connection of
// its own: the user commands of q_vox_server use it while a server runs on
// the same folder (SQLite's own locks take turns; the folder's one-server
// lock belongs to the test store).
#pragma once

#include <mutex>
#include <string>

#include "server/account_store.h"

struct sqlite3;

namespace qvox::server {

class SqliteAccounts final : public AccountStore {
public:
    // Opens (creating when missing) folder's database and brings its schema
    // up to date. Throws std::runtime_error with a message for people.
    explicit SqliteAccounts(const std::string& folder);
    ~SqliteAccounts() override;
    SqliteAccounts(const SqliteAccounts&) = delete;
    SqliteAccounts& operator=(const SqliteAccounts&) = delete;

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
    std::vector<ClassRecord> selectClasses(const char* where, const std::string& key);

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

}  // namespace qvox::server
