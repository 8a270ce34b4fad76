// A prepared statement and a transaction on SQLite's C API, for the
// server's two SQLite stores. Every failure throws StoreUnavailable.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>

#include "server/store.h"

namespace qvox::server::sqlite {

[[noreturn]] inline void unavailable(sqlite3* db, const char* what) {
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    throw StoreUnavailable(std::string(file && *file ? file : "the test store") + ": " + what + ": " +
                           (db ? sqlite3_errmsg(db) : "no database"));
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) unavailable(db, "prepare");
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, const std::string& text) {
        check(sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int i, long long value) {
        check(sqlite3_bind_int64(stmt_, i, value));
        return *this;
    }
    Statement& bind(int i, const std::optional<double>& value) {
        check(value ? sqlite3_bind_double(stmt_, i, *value) : sqlite3_bind_null(stmt_, i));
        return *this;
    }
    // True while there is a row.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        unavailable(db_, "step");
    }
    long long integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::optional<double> real(int column) const {
        if (isNull(column)) return std::nullopt;
        return sqlite3_column_double(stmt_, column);
    }
    std::string text(int column) const {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) unavailable(db_, "bind");
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN .. COMMIT, rolled back when left by a throw or when the COMMIT
// itself fails (a full disk): SQLite may leave the transaction open then,
// and every later BEGIN on the connection would fail with it. A writing
// transaction takes the write lock at once, so that its check and its write
// see the same state.
class Transaction {
public:
    enum Kind { Read, Write };
    Transaction(sqlite3* db, Kind kind) : db_(db) {
        // Whatever an earlier failure left open is over.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        run(kind == Write ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    ~Transaction() {
        if (!done_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        run("COMMIT");
        done_ = true;
    }

private:
    void run(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) unavailable(db_, sql);
    }
    sqlite3* db_;
    bool done_ = false;
};

}  // namespace qvox::server::sqlite
