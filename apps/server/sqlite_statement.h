// A prepared statement and a transaction on SQLite's C API, for the
// server's two SQLite stores. Every failure throws StoreUnavailable.
//
// Compiling SQL text costs far more than running a one-row statement, so a
// connection that serves every request keeps its statements prepared in a
// StatementCache, BEGIN and COMMIT included; a Statement made from the
// cache borrows one and leaves it reset for the next use.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/no_wait.h"
#include "server/store.h"

namespace qvox::server::sqlite {

[[noreturn]] inline void unavailable(sqlite3* db, const char* what) {
    // Another program holds the database's lock: a thread that must not wait
    // leaves the request to one that may.
    if (db && (sqlite3_errcode(db) & 0xff) == SQLITE_BUSY && !mayWait()) throw WouldWait{};
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    throw StoreUnavailable(std::string(file && *file ? file : "the test store") + ": " + what + ": " +
                           (db ? sqlite3_errmsg(db) : "no database"));
}

// Waits up to 5 s for another program's lock on the database, as
// sqlite3_busy_timeout does, but not at all on a thread that must not wait.
inline void waitWhenBusy(sqlite3* db) {
    sqlite3_busy_handler(
        db,
        [](void*, int count) -> int {
            if (!mayWait()) return 0;
            // Short sleeps first: most locks are let go within a few ms.
            static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
            constexpr int kSteps = sizeof kDelays / sizeof kDelays[0];
            constexpr int kTimeoutMs = 5000;
            int waited = 0;
            for (int i = 0; i < count; ++i) waited += kDelays[std::min(i, kSteps - 1)];
            if (waited >= kTimeoutMs) return 0;
            const int delay = std::min(kDelays[std::min(count, kSteps - 1)], kTimeoutMs - waited);
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            return 1;
        },
        nullptr);
}

// One connection's prepared statements, by their text. Not thread-safe:
// used under the lock that guards the connection. clear() (or the
// destructor) finalizes them all, as the connection's close requires.
class StatementCache {
public:
    explicit StatementCache(sqlite3* db = nullptr) : db_(db) {}
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    sqlite3* db() const noexcept { return db_; }
    // A new connection: the statements of the old one are finalized.
    void reset(sqlite3* db) noexcept {
        clear();
        db_ = db;
    }
    sqlite3_stmt* get(std::string_view sql) {
        const auto it = prepared_.find(sql);
        if (it != prepared_.end()) return it->second;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                               nullptr) != SQLITE_OK)
            unavailable(db_, "prepare");
        prepared_.emplace(std::string(sql), stmt);
        return stmt;
    }
    void clear() noexcept {
        for (const auto& [sql, stmt] : prepared_) sqlite3_finalize(stmt);
        prepared_.clear();
    }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    sqlite3* db_;
    std::unordered_map<std::string, sqlite3_stmt*, Hash, std::equal_to<>> prepared_;
};

class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) unavailable(db, "prepare");
    }
    // Borrowed from the cache, prepared on its first use.
    Statement(StatementCache& cache, std::string_view sql) : db_(cache.db()), stmt_(cache.get(sql)), owned_(false) {}
    ~Statement() {
        if (owned_) {
            sqlite3_finalize(stmt_);
        } else {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
    }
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
    sqlite3_stmt* handle() const noexcept { return stmt_; }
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
    bool owned_ = true;
};

// BEGIN .. COMMIT, rolled back when left by a throw or when the COMMIT
// itself fails (a full disk): SQLite may leave the transaction open then,
// and every later BEGIN on the connection would fail with it. A writing
// transaction takes the write lock at once, so that its check and its write
// see the same state.
class Transaction {
public:
    enum Kind { Read, Write };
    Transaction(sqlite3* db, Kind kind) : db_(db) { begin(kind); }
    // The same with BEGIN, COMMIT and ROLLBACK prepared once in cache.
    Transaction(StatementCache& cache, Kind kind) : db_(cache.db()), cache_(&cache) { begin(kind); }
    ~Transaction() {
        if (!done_ && !sqlite3_get_autocommit(db_)) rollback();
    }
    void commit() {
        run("COMMIT");
        done_ = true;
    }

private:
    void begin(Kind kind) {
        // Whatever an earlier failure left open is over.
        if (!sqlite3_get_autocommit(db_)) rollback();
        run(kind == Write ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    void rollback() noexcept {
        if (cache_) {
            try {
                Statement(*cache_, "ROLLBACK").step();
                return;
            } catch (...) {
                // Prepared or not, the plain text below still ends it.
            }
        }
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void run(const char* sql) {
        if (cache_) {
            Statement statement(*cache_, sql);
            if (sqlite3_step(statement.handle()) != SQLITE_DONE) unavailable(db_, sql);
            return;
        }
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) unavailable(db_, sql);
    }
    sqlite3* db_;
    StatementCache* cache_ = nullptr;
    bool done_ = false;
};

}  // namespace qvox::server::sqlite
