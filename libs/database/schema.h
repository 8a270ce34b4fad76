// The database's schema as numbered migrations (docs/database.md describes
// every table). A server brings the database up to date at start; each
// migration runs once, in its own transaction, and two processes that start
// together take turns through an advisory lock instead of racing.
#pragma once

#include <string_view>
#include <vector>

#include "database/connection.h"

namespace qvox::database {

struct Migration {
    int version;
    std::string_view description;
    std::string_view sql;
};

// Every migration, in order; the last one's version is the schema this
// program needs.
const std::vector<Migration>& migrations();

// Applies the migrations this database has not had yet; returns how many it
// applied. Throws DatabaseError, also for a database whose schema is newer
// than this program knows (it must not write there).
int migrate(Connection& db);

// The highest migration applied, 0 for an empty database.
int schemaVersion(Connection& db);

}  // namespace qvox::database
