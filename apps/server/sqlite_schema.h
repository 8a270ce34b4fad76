// The schema of a working folder's SQLite file (q_vox_tests.sqlite), as
// numbered migrations like the PostgreSQL schema's: each runs once, in
// order, in one transaction, and the file's user_version says how far it has
// come. A file written before the numbering (the tables of version 1 without
// a version) is taken as version 0 and brought up the same way.
#pragma once

struct sqlite3;

namespace qvox::server {

// The newest version this program knows.
int sqliteSchemaVersion() noexcept;

// Brings the file up to date. Throws StoreUnavailable when it cannot, and
// std::runtime_error for a file newer than this program.
void migrateSqlite(sqlite3* db);

}  // namespace qvox::server
