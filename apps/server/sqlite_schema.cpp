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
