#include "server/sqlite_schema.h"

#include <sqlite3.h>

#include <stdexcept>
#include <string>

#include "server/store.h"

namespace qvox::server {
namespace {

struct SqliteMigration {
    int version;
    const char* sql;
};

// Never edit a migration that has shipped: add the next one.
constexpr SqliteMigration kMigrations[] = {
    // Tests in progress and their answered sets; the two files' save marks.
    {1,
     "CREATE TABLE IF NOT EXISTS tests ("
     " token TEXT PRIMARY KEY, identity TEXT NOT NULL, code INTEGER NOT NULL,"
     " created_ms INTEGER NOT NULL, saved INTEGER, reason TEXT,"
     " results_state INTEGER NOT NULL DEFAULT 0, results_offset INTEGER,"
     " items_state INTEGER NOT NULL DEFAULT 0, items_offset INTEGER);"
     "CREATE TABLE IF NOT EXISTS sets ("
     " token TEXT NOT NULL, n INTEGER NOT NULL, answers TEXT NOT NULL,"
     " rt1 REAL, rt2 REAL, rt3 REAL, rt4 REAL, rt5 REAL, rt6 REAL, answered_ms INTEGER NOT NULL,"
     " PRIMARY KEY (token, n)) WITHOUT ROWID;"},
    // Teachers, their sessions and classes; each test's class, its taker's
    // key for the one-attempt rule, the ID from the link and the folder its
    // results go to.
    {2,
     "CREATE TABLE teachers ("
     " id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL,"
     " created_ms INTEGER NOT NULL);"
     "CREATE TABLE sessions ("
     " hash TEXT PRIMARY KEY, teacher INTEGER NOT NULL, created_ms INTEGER NOT NULL,"
     " used_ms INTEGER NOT NULL) WITHOUT ROWID;"
     "CREATE TABLE classes ("
     " id INTEGER PRIMARY KEY, teacher INTEGER, name TEXT NOT NULL, token TEXT NOT NULL UNIQUE,"
     " code_choice TEXT NOT NULL, class_code INTEGER NOT NULL, one_attempt INTEGER NOT NULL,"
     " return_link TEXT NOT NULL, id_from_link INTEGER NOT NULL, show_scores INTEGER NOT NULL,"
     " open INTEGER NOT NULL, folder TEXT NOT NULL, created_ms INTEGER NOT NULL,"
     " UNIQUE (teacher, name));"
     "CREATE TABLE extra_attempts ("
     " class INTEGER NOT NULL, taker_key TEXT NOT NULL, extra INTEGER NOT NULL,"
     " PRIMARY KEY (class, taker_key)) WITHOUT ROWID;"
     "ALTER TABLE tests ADD COLUMN class INTEGER;"
     "ALTER TABLE tests ADD COLUMN taker_key TEXT;"
     "ALTER TABLE tests ADD COLUMN link_id TEXT;"
     "ALTER TABLE tests ADD COLUMN folder TEXT NOT NULL DEFAULT '';"
     "CREATE INDEX tests_by_class ON tests (class, taker_key) WHERE class IS NOT NULL;"},
    // Each change of a class's test numbered, so that the class page asks
    // only for what changed since it last looked.
    {3,
     "CREATE TABLE change_counter (one INTEGER PRIMARY KEY CHECK (one = 1), last INTEGER NOT NULL);"
     "INSERT INTO change_counter VALUES (1, 0);"
     "ALTER TABLE tests ADD COLUMN change_seq INTEGER NOT NULL DEFAULT 0;"
     "CREATE INDEX tests_changes ON tests (class, change_seq) WHERE class IS NOT NULL;"},
    // The word list each test started with; the keys of retried starts.
    {4,
     "CREATE TABLE word_lists (id TEXT PRIMARY KEY, content BLOB NOT NULL, stored_ms INTEGER NOT NULL) WITHOUT ROWID;"
     "ALTER TABLE tests ADD COLUMN word_list TEXT;"
     "CREATE TABLE request_keys (key TEXT PRIMARY KEY, token TEXT NOT NULL, created_ms INTEGER NOT NULL)"
     " WITHOUT ROWID;"},
    // The tests whose save is not done, found without reading every test
    // ever saved: the start and the save retry cost what is unsaved, not
    // the folder's history.
    {5, "CREATE INDEX tests_unsaved ON tests (token) WHERE saved IS NOT 1;"},
    // A finished test's summary, written with its outcome, so that the
    // class's list reads it instead of replaying the test, and a saved
    // test's sets may be removed after a while (sets_removed). The server
    // fills in the summaries of tests saved before, in the background
    // (tests_without_summary finds them); a test without one keeps its sets.
    {6,
     "ALTER TABLE tests ADD COLUMN finished_ms INTEGER;"
     "ALTER TABLE tests ADD COLUMN yes_counts TEXT;"
     "ALTER TABLE tests ADD COLUMN raw INTEGER;"
     "ALTER TABLE tests ADD COLUMN adjusted INTEGER;"
     "ALTER TABLE tests ADD COLUMN test_id TEXT;"
     "ALTER TABLE tests ADD COLUMN sets_removed INTEGER NOT NULL DEFAULT 0;"
     "CREATE INDEX tests_without_summary ON tests (token) WHERE saved IS NOT NULL AND finished_ms IS NULL;"
     "CREATE INDEX tests_sets_kept ON tests (finished_ms) WHERE saved = 1 AND sets_removed = 0;"},
};

void exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw StoreUnavailable("schema: " + text);
    }
}

int userVersion(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) != SQLITE_OK)
        throw StoreUnavailable(std::string("schema: ") + sqlite3_errmsg(db));
    int version = 0;
    if (sqlite3_step(stmt) == SQLITE_ROW) version = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return version;
}

}  // namespace

int sqliteSchemaVersion() noexcept {
    return std::end(kMigrations)[-1].version;
}

void migrateSqlite(sqlite3* db) {
    for (const SqliteMigration& migration : kMigrations) {
        exec(db, "BEGIN IMMEDIATE");
        try {
            const int current = userVersion(db);
            if (current > sqliteSchemaVersion())
                throw std::runtime_error("the folder's database is version " + std::to_string(current) +
                                         ", newer than this program's " + std::to_string(sqliteSchemaVersion()) +
                                         "; use the newer program");
            if (current < migration.version) {
                exec(db, migration.sql);
                exec(db, "PRAGMA user_version = " + std::to_string(migration.version));
            }
            exec(db, "COMMIT");
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
}

}  // namespace qvox::server
