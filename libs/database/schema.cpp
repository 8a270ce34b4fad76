#include "database/schema.h"

#include <string>

namespace qvox::database {

namespace {

// Any number: it only has to be the same in every process of this program
// and unlikely to be taken by another program sharing the database.
constexpr long long kMigrationLock = 0x51566f78'0001LL;

constexpr std::string_view kVersion1 = R"sql(
CREATE TABLE tests (
    token       text PRIMARY KEY,
    identity    bytea NOT NULL,
    code        integer NOT NULL CHECK (code BETWEEN 0 AND 9999),
    started_at  timestamptz NOT NULL DEFAULT now(),
    saved       boolean,
    save_reason text NOT NULL DEFAULT ''
);
CREATE TABLE answered_sets (
    token       text NOT NULL REFERENCES tests ON DELETE CASCADE,
    set_number  integer NOT NULL CHECK (set_number BETWEEN 1 AND 20),
    answers     text NOT NULL CHECK (answers ~ '^[yn]{6}$'),
    rt_ms       double precision[] NOT NULL CHECK (cardinality(rt_ms) = 6),
    answered_at timestamptz NOT NULL,
    PRIMARY KEY (token, set_number)
);
CREATE TABLE finish_counter (
    one         boolean PRIMARY KEY DEFAULT true CHECK (one),
    last        bigint NOT NULL
);
INSERT INTO finish_counter VALUES (true, 0);
CREATE TABLE results (
    finish_seq  bigint PRIMARY KEY,
    token       text NOT NULL UNIQUE,
    finished_at timestamptz NOT NULL,
    result_line bytea NOT NULL,
    item_rows   bytea NOT NULL,
    stored_at   timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX tests_unsaved ON tests (token) WHERE saved IS NOT TRUE;
)sql";

}  // namespace

const std::vector<Migration>& migrations() {
    static const std::vector<Migration> all = {
        {1, "tests in progress, answered sets, finished results in finish order", kVersion1},
    };
    return all;
}

int schemaVersion(Connection& db) {
    const Rows exists = db.query("SELECT to_regclass('schema_migrations') IS NOT NULL");
    if (exists.value(0, 0) != "t") return 0;
    return static_cast<int>(db.query("SELECT coalesce(max(version), 0) FROM schema_migrations").number(0, 0));
}

int migrate(Connection& db) {
    const int known = migrations().back().version;
    int applied = 0;
    for (const Migration& migration : migrations()) {
        bool ran = false;
        db.transaction([&](Connection& tx) {
            ran = false;
            // Held to the end of this transaction: a second process waits
            // here, then sees the migration done.
            tx.query("SELECT pg_advisory_xact_lock($1)", {static_cast<long long>(kMigrationLock)});
            tx.execute(
                "CREATE TABLE IF NOT EXISTS schema_migrations ("
                " version integer PRIMARY KEY, description text NOT NULL,"
                " applied_at timestamptz NOT NULL DEFAULT now())");
            const int current = schemaVersion(tx);
            if (current > known)
                throw DatabaseError("the database's schema is version " + std::to_string(current) +
                                        ", newer than this program's " + std::to_string(known) +
                                        "; use the newer program",
                                    false);
            if (current >= migration.version) return;
            tx.execute(std::string(migration.sql));
            tx.query("INSERT INTO schema_migrations (version, description) VALUES ($1, $2)",
                     {migration.version, std::string(migration.description)});
            ran = true;
        });
        if (ran) ++applied;
    }
    return applied;
}

}  // namespace qvox::database
