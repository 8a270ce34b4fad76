/*
 * Keeps teachers, their sessions, classes and extra attempts in one SQLite connection. Every
 * public method takes mutex_, so calls on this object run one at a time over db_. Changes that
 * check before they write run inside a write Transaction, so the check and the write see the same
 * rows. Moments are stored as whole milliseconds since Clock's epoch and read back by classOf.
 */
#include "server/sqlite_accounts.h"

#include <sqlite3.h>

#include <stdexcept>

#include "server/sqlite_schema.h"
#include "server/sqlite_statement.h"

namespace qvox::server {
namespace {

using sqlite::Statement;
using sqlite::Transaction;

// Sub-millisecond parts are dropped, so a time read back equals the stored one only to the
// millisecond.
long long millisOf(Clock::time_point moment) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
}

// The order here fixes the column indices classOf reads, 0 to 12. Changing one means changing
// both.
constexpr const char* kClassColumns =
    "id, teacher, name, token, code_choice, class_code, one_attempt, return_link, id_from_link, show_scores, open,"
    " folder, created_ms";

ClassRecord classOf(const Statement& row) {
    ClassRecord record;
    record.id = row.integer(0);
    record.teacher = row.integer(1);
    record.settings.name = row.text(2);
    record.token = row.text(3);
    // A stored code_choice that codeChoiceOf does not know reads back as CodeChoice::Random
    // instead of failing.
    record.settings.code = codeChoiceOf(row.text(4)).value_or(CodeChoice::Random);
    record.settings.classCode = static_cast<int>(row.integer(5));
    record.settings.oneAttempt = row.integer(6) != 0;
    record.settings.returnLink = row.text(7);
    record.settings.idFromLink = row.integer(8) != 0;
    record.settings.showScores = row.integer(9) != 0;
    record.open = row.integer(10) != 0;
    record.folder = row.text(11);
    record.created = Clock::time_point(std::chrono::milliseconds(row.integer(12)));
    return record;
}

}  // namespace

SqliteAccounts::SqliteAccounts(const std::string& folder) {
    const std::string path = folder + "/q_vox_tests.sqlite";
    // SQLITE_OPEN_FULLMUTEX opens the connection in SQLite's serialized mode. The file is created
    // in folder when missing.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can leave a handle in db_ even when it fails. Its message is taken
        // before the handle is closed.
        const std::string message = path + ": " + (db_ ? sqlite3_errmsg(db_) : "cannot open the database");
        sqlite3_close(db_);
        throw std::runtime_error(message);
    }
    // Another connection's lock is waited on for up to 5000 ms before SQLite reports the database
    // busy.
    sqlite3_busy_timeout(db_, 5000);
    try {
        // The result of switching to WAL is not checked. A failure in migrateSqlite closes the
        // handle and is rethrown with the path.
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        migrateSqlite(db_);
    } catch (const std::exception& failure) {
        sqlite3_close(db_);
        throw std::runtime_error(path + ": " + failure.what());
    }
}

SqliteAccounts::~SqliteAccounts() {
    sqlite3_close(db_);
}

bool SqliteAccounts::addTeacher(const std::string& name, const std::string& passwordHash) {
    std::lock_guard lock(mutex_);
    Transaction write(db_, Transaction::Write);
    Statement taken(db_, "SELECT 1 FROM teachers WHERE name = ?");
    taken.bind(1, name);
    // A name already taken returns false before anything is written. The check runs inside the
    // write transaction, so two adds of one name cannot both pass.
    if (taken.step()) return false;
    Statement insert(db_, "INSERT INTO teachers (name, password_hash, created_ms) VALUES (?, ?, ?)");
    insert.bind(1, name).bind(2, passwordHash).bind(3, millisOf(Clock::now()));
    insert.step();
    write.commit();
    return true;
}

std::optional<TeacherAccount> SqliteAccounts::teacher(const std::string& name) {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT id, name, password_hash FROM teachers WHERE name = ?");
    select.bind(1, name);
    if (!select.step()) return std::nullopt;
    return TeacherAccount{select.integer(0), select.text(1), select.text(2)};
}

std::vector<std::string> SqliteAccounts::teacherNames() {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT name FROM teachers ORDER BY name");
    std::vector<std::string> names;
    while (select.step()) names.push_back(select.text(0));
    return names;
}

bool SqliteAccounts::removeTeacher(const std::string& name) {
    std::lock_guard lock(mutex_);
    Transaction write(db_, Transaction::Write);
    Statement select(db_, "SELECT id FROM teachers WHERE name = ?");
    select.bind(1, name);
    if (!select.step()) return false;
    // Sessions go first, then the classes are detached, then the teacher row, all with the same id
    // inside one transaction. An unknown name returns false before commit().
    const long long id = select.integer(0);
    // The classes stay, closed and nobody's, so that their results can still be found by name.
    for (const char* sql : {"DELETE FROM sessions WHERE teacher = ?",
                            "UPDATE classes SET teacher = NULL, open = 0 WHERE teacher = ?",
                            "DELETE FROM teachers WHERE id = ?"}) {
        Statement remove(db_, sql);
        remove.bind(1, id);
        remove.step();
    }
    write.commit();
    return true;
}

bool SqliteAccounts::setPassword(const std::string& name, const std::string& passwordHash) {
    std::lock_guard lock(mutex_);
    Transaction write(db_, Transaction::Write);
    Statement update(db_, "UPDATE teachers SET password_hash = ? WHERE name = ?");
    update.bind(1, passwordHash).bind(2, name);
    update.step();
    // sqlite3_changes counts the rows of the UPDATE just run, so 0 means no teacher has that name.
    // Otherwise that teacher's sessions are deleted, and cookies issued under the old password
    // stop working.
    if (sqlite3_changes(db_) == 0) return false;
    Statement end(db_, "DELETE FROM sessions WHERE teacher = (SELECT id FROM teachers WHERE name = ?)");
    end.bind(1, name);
    end.step();
    write.commit();
    return true;
}

void SqliteAccounts::addSession(const std::string& hash, long long teacher, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, "INSERT INTO sessions (hash, teacher, created_ms, used_ms) VALUES (?, ?, ?, ?)");
    insert.bind(1, hash).bind(2, teacher).bind(3, millisOf(now)).bind(4, millisOf(now));
    insert.step();
}

std::optional<SignedIn> SqliteAccounts::session(const std::string& hash, Clock::time_point now,
                                                std::chrono::seconds idle) {
    std::lock_guard lock(mutex_);
    Statement select(db_,
                     "SELECT s.teacher, t.name, s.used_ms FROM sessions s JOIN teachers t ON t.id = s.teacher "
                     "WHERE s.hash = ?");
    select.bind(1, hash);
    if (!select.step()) return std::nullopt;
    const long long used = select.integer(2);
    SignedIn who{select.integer(0), select.text(1), hash};
    const long long nowMs = millisOf(now);
    // Idle past the limit: the session row is deleted and nothing is returned. For example, with
    // idle at 3600 s, used at 10:00:00 and now at 10:30:00, the gap is 1,800,000 ms, under
    // 3,600,000, so the session holds.
    if (nowMs - used > std::chrono::duration_cast<std::chrono::milliseconds>(idle).count()) {
        Statement remove(db_, "DELETE FROM sessions WHERE hash = ?");
        remove.bind(1, hash);
        remove.step();
        return std::nullopt;
    }
    // used_ms is rewritten only once a minute has passed since it was last set, not on every
    // request. In the example above, 1,800,000 is over 60,000, so it is set to now.
    if (nowMs - used > 60'000) {
        Statement touch(db_, "UPDATE sessions SET used_ms = ? WHERE hash = ?");
        touch.bind(1, nowMs).bind(2, hash);
        touch.step();
    }
    return who;
}

void SqliteAccounts::endSession(const std::string& hash) {
    std::lock_guard lock(mutex_);
    Statement remove(db_, "DELETE FROM sessions WHERE hash = ?");
    remove.bind(1, hash);
    remove.step();
}

ClassRecord SqliteAccounts::addClass(long long teacher, const ClassSettings& settings, const std::string& token,
                                     const std::string& folder, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Transaction write(db_, Transaction::Write);
    Statement taken(db_, "SELECT 1 FROM classes WHERE teacher = ? AND name = ?");
    taken.bind(1, teacher).bind(2, settings.name);
    // Class names are unique per teacher only, and a duplicate throws std::logic_error. Classes
    // are always created open, from the literal 1 in the INSERT.
    if (taken.step()) throw std::logic_error("a class of that name exists already");
    Statement insert(db_,
                     "INSERT INTO classes (teacher, name, token, code_choice, class_code, one_attempt, return_link,"
                     " id_from_link, show_scores, open, folder, created_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)");
    insert.bind(1, teacher).bind(2, settings.name).bind(3, token).bind(4, std::string(codeChoiceName(settings.code)));
    insert.bind(5, static_cast<long long>(settings.classCode)).bind(6, static_cast<long long>(settings.oneAttempt));
    insert.bind(7, settings.returnLink).bind(8, static_cast<long long>(settings.idFromLink));
    insert.bind(9, static_cast<long long>(settings.showScores)).bind(10, folder).bind(11, millisOf(now));
    insert.step();
    // The id is read with the lock still held and before commit(), so no other insert on this
    // connection can come between. The record is built from the arguments, not read back.
    ClassRecord record{sqlite3_last_insert_rowid(db_), teacher, token, settings, true, folder, now};
    write.commit();
    return record;
}

std::vector<ClassRecord> SqliteAccounts::selectClasses(const char* where, const std::string& key) {
    std::lock_guard lock(mutex_);
    // where is pasted into the SQL, so only the fixed fragments from this class's methods go
    // there. The one parameter is bound as text, and rows come oldest first by id.
    const std::string sql = std::string("SELECT ") + kClassColumns + " FROM classes WHERE " + where + " ORDER BY id";
    Statement select(db_, sql.c_str());
    select.bind(1, key);
    std::vector<ClassRecord> out;
    while (select.step()) out.push_back(classOf(select));
    return out;
}

std::vector<ClassRecord> SqliteAccounts::classes(long long teacher) {
    // The numeric key travels as text through std::to_string, since selectClasses binds strings
    // only.
    return selectClasses("teacher = ?", std::to_string(teacher));
}

std::optional<ClassRecord> SqliteAccounts::classById(long long id) {
    auto found = selectClasses("id = ?", std::to_string(id));
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::optional<ClassRecord> SqliteAccounts::classByToken(const std::string& token) {
    auto found = selectClasses("token = ?", token);
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::vector<ClassRecord> SqliteAccounts::classesNamed(const std::string& name) {
    // No teacher filter, so classes left nobody's by removeTeacher are found too.
    return selectClasses("name = ?", name);
}

void SqliteAccounts::setOpen(long long id, bool open) {
    std::lock_guard lock(mutex_);
    Statement update(db_, "UPDATE classes SET open = ? WHERE id = ?");
    update.bind(1, static_cast<long long>(open)).bind(2, id);
    update.step();
}

int SqliteAccounts::allowAnother(long long classId, const std::string& takerKey) {
    std::lock_guard lock(mutex_);
    Transaction write(db_, Transaction::Write);
    Statement upsert(db_,
                     "INSERT INTO extra_attempts (class, taker_key, extra) VALUES (?, ?, 1) "
                     "ON CONFLICT (class, taker_key) DO UPDATE SET extra = extra + 1");
    upsert.bind(1, classId).bind(2, takerKey);
    upsert.step();
    Statement select(db_, "SELECT extra FROM extra_attempts WHERE class = ? AND taker_key = ?");
    select.bind(1, classId).bind(2, takerKey);
    // Read back in the same transaction, so the count includes this grant. With no row before, it
    // is 1, then 2 on the next call.
    select.step();
    const int extra = static_cast<int>(select.integer(0));
    write.commit();
    return extra;
}

int SqliteAccounts::extraAttempts(long long classId, const std::string& takerKey) {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT extra FROM extra_attempts WHERE class = ? AND taker_key = ?");
    select.bind(1, classId).bind(2, takerKey);
    // A taker never granted an extra attempt has no row and gets 0.
    return select.step() ? static_cast<int>(select.integer(0)) : 0;
}

}  // namespace qvox::server
