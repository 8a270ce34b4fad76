#include "database/connection.h"

#include <arpa/inet.h>

#include <algorithm>
#include <map>
#include <optional>

#include <cstdlib>

namespace qvox::database {

namespace {

// SQLSTATEs after which the same request may succeed later: connection
// exceptions (08), a database shutting down or starting (57P01-57P03),
// insufficient resources such as a full disk or too many connections (53),
// a system I/O error (58030), serialization conflicts and deadlocks (40001,
// 40P01), a lock or statement that ran out of time (55P03, 57014), and a
// standby that does not take writes (25006), as after a fail-over that has
// not reached this client's address yet.
bool passingState(const std::string& state) {
    if (state.size() != 5) return false;
    return state.starts_with("08") || state.starts_with("53") || state == "57P01" || state == "57P02" ||
           state == "57P03" || state == "58030" || state == "40001" || state == "40P01" || state == "25006" ||
           state == "55P03" || state == "57014";
}

std::string firstLine(const char* text) {
    std::string message = text ? text : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    if (const auto end = message.find('\n'); end != std::string::npos) message.resize(end);
    return message;
}

}  // namespace

DatabaseError::DatabaseError(const std::string& message, bool unavailable, std::string sqlState)
    : std::runtime_error(message), unavailable_(unavailable), sqlState_(std::move(sqlState)) {}

bool isDatabaseUrl(std::string_view text) {
    return text.starts_with("postgresql://") || text.starts_with("postgres://");
}

namespace {

// The URL's options as libpq reads them; empty when it cannot read it.
std::optional<std::map<std::string, std::string>> parsedOptions(std::string_view url) {
    // An '@' libpq would not take as the end of the user information (one
    // after a '/', or a second one) is a password written unencoded: libpq
    // would read part of it as a host or database name, and show it.
    if (const std::size_t scheme = url.find("://"); scheme != std::string_view::npos) {
        const std::size_t at = url.find('@', scheme + 3);
        const std::size_t slash = url.find('/', scheme + 3);
        if (at != std::string_view::npos && (url.find('@', at + 1) != std::string_view::npos || slash < at))
            return std::nullopt;
    }
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(std::string(url).c_str(), &error);
    // libpq's message may quote a piece of the URL, password and all.
    PQfreemem(error);
    if (!options) return std::nullopt;
    std::map<std::string, std::string> out;
    for (const PQconninfoOption* option = options; option->keyword; ++option)
        if (option->val) out[option->keyword] = option->val;
    PQconninfoFree(options);
    return out;
}

constexpr const char* kUnreadableUrl =
    "the database address cannot be read (characters such as / ? @ # % in the user name or password must be "
    "percent-encoded: %2F %3F %40 %23 %25)";

}  // namespace

std::string redactedUrl(std::string_view url) {
    if (!isDatabaseUrl(url)) return std::string(url);
    const std::size_t scheme = url.find("://");
    const auto options = parsedOptions(url);
    if (!options) return std::string(url.substr(0, scheme + 3)) + "(unreadable address)";
    std::string out(url);
    // The user information runs, as libpq reads it, to the first '@' unless
    // a '/' comes first; the password is what follows its first ':'.
    const std::size_t start = scheme + 3;
    const std::size_t stop = std::min(out.find_first_of("@/", start), out.size());
    std::size_t hostStart = start;
    if (stop < out.size() && out[stop] == '@') {
        const std::size_t colon = out.find(':', start);
        if (colon < stop) out.replace(colon + 1, stop - colon - 1, "***");
        hostStart = out.find('@', start) + 1;
    }
    // ...?password=secret&...
    const std::size_t query = out.find('?', hostStart);
    for (std::size_t key = query; key != std::string::npos && key < out.size(); key = out.find('&', key + 1)) {
        if (out.compare(key + 1, 9, "password=") != 0) continue;
        const std::size_t value = key + 10;
        const std::size_t end = std::min(out.find('&', value), out.size());
        out.replace(value, end - value, "***");
    }
    // Whatever the spelling, the password itself never shows.
    const auto password = options->find("password");
    if (password != options->end() && password->second.size() >= 4 && out.find(password->second) != std::string::npos)
        return describeDatabase(url);
    return out;
}

std::string describeDatabase(std::string_view url) {
    const auto options = parsedOptions(url);
    if (!options) return "the database (unreadable address)";
    const auto value = [&options](const char* key, const char* fallback) {
        const auto it = options->find(key);
        return it == options->end() || it->second.empty() ? std::string(fallback) : it->second;
    };
    std::string host = value("host", "");
    if (host.empty()) host = value("hostaddr", "localhost");
    const std::string port = value("port", "5432");
    const std::string user = value("user", "");
    std::string text = "database " + value("dbname", user.empty() ? "(default)" : user.c_str()) + " on ";
    text += host.front() == '/' ? host + " (port " + port + ")" : host + ":" + port;
    if (!user.empty()) text += " as " + user;
    return text;
}

bool readableUrl(std::string_view url) { return parsedOptions(url).has_value(); }

long long Rows::number(int row, int column) const { return std::atoll(std::string(value(row, column)).c_str()); }

Connection::Connection(std::string url, std::string sessionOptions)
    : url_(std::move(url)), sessionOptions_(std::move(sessionOptions)) {
    connect();
}

Connection::~Connection() {
    if (connection_) PQfinish(connection_);
}

void Connection::connect() {
    if (connection_) PQfinish(connection_);
    connection_ = nullptr;
    prepared_.clear();
    if (!readableUrl(url_)) throw DatabaseError(kUnreadableUrl, false);
    // Ours come first, so that the URL's own settings win. The timeouts make
    // a database that went away (not just refused) an error within seconds
    // instead of a request that hangs.
    const char* keys[] = {"connect_timeout", "tcp_user_timeout", "keepalives_idle", "keepalives_interval",
                          "keepalives_count", "application_name", "options", "dbname", nullptr};
    const char* values[] = {"5", "10000", "10", "5", "2", "q_vox", sessionOptions_.c_str(), url_.c_str(), nullptr};
    connection_ = PQconnectdbParams(keys, values, 1);
    if (PQstatus(connection_) != CONNECTION_OK) {
        const std::string message = firstLine(PQerrorMessage(connection_));
        PQfinish(connection_);
        connection_ = nullptr;
        throw DatabaseError(message, true);
    }
    // NOTICEs ("relation already exists, skipping") are for people at a psql
    // prompt; a program's standard error is no place for them.
    PQsetNoticeProcessor(connection_, [](void*, const char*) {}, nullptr);
}

void Connection::ensureOpen() {
    if (!connection_ || PQstatus(connection_) != CONNECTION_OK) connect();
}

void Connection::fail(const PGresult* result) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const std::string sqlState = state ? state : "";
    std::string message = firstLine(result ? PQresultErrorMessage(result) : nullptr);
    if (message.empty()) message = firstLine(PQerrorMessage(connection_));
    const bool broken = PQstatus(connection_) != CONNECTION_OK;
    if (broken) {
        PQfinish(connection_);
        connection_ = nullptr;
    }
    throw DatabaseError(message, broken || passingState(sqlState), sqlState);
}

Rows Connection::query(const std::string& sql, const std::vector<Param>& params, bool resultsBinary) {
    return run(nullptr, sql, params, resultsBinary);
}

Rows Connection::prepared(const std::string& name, const std::string& sql, const std::vector<Param>& params,
                          bool resultsBinary) {
    return run(&name, sql, params, resultsBinary);
}

Rows Connection::run(const std::string* name, const std::string& sql, const std::vector<Param>& params,
                     bool resultsBinary) {
    ensureOpen();
    const auto check = [this](PGresult* result) {
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            Rows owner(result);
            fail(result);
        }
        return Rows(result);
    };
    if (name && !prepared_.contains(*name)) {
        check(PQprepare(connection_, name->c_str(), sql.c_str(), static_cast<int>(params.size()), nullptr));
        prepared_.insert(*name);
    }
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const Param& param : params) {
        values.push_back(param.null ? nullptr : param.value.data());
        lengths.push_back(static_cast<int>(param.value.size()));
        formats.push_back(param.binary ? 1 : 0);
    }
    const int count = static_cast<int>(params.size());
    return check(name ? PQexecPrepared(connection_, name->c_str(), count, values.data(), lengths.data(), formats.data(),
                                       resultsBinary ? 1 : 0)
                      : PQexecParams(connection_, sql.c_str(), count, nullptr, values.data(), lengths.data(),
                                     formats.data(), resultsBinary ? 1 : 0));
}

void Connection::execute(const std::string& sql) {
    ensureOpen();
    PGresult* result = PQexec(connection_, sql.c_str());
    Rows owner(result);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(result);
}

void Connection::transaction(const std::function<void(Connection&)>& body, const std::string& isolation) {
    for (int attempt = 0;; ++attempt) {
        try {
            query("BEGIN ISOLATION LEVEL " + isolation);
            body(*this);
            query("COMMIT");
            return;
        } catch (const DatabaseError& error) {
            if (connection_ && PQtransactionStatus(connection_) != PQTRANS_IDLE) {
                PGresult* rollback = PQexec(connection_, "ROLLBACK");
                PQclear(rollback);
            }
            if (!error.unavailable() || attempt == 1) throw;
        } catch (...) {
            if (connection_ && PQtransactionStatus(connection_) != PQTRANS_IDLE) PQclear(PQexec(connection_, "ROLLBACK"));
            throw;
        }
    }
}

void Connection::eachRow(const std::string& sql, const std::function<void(const Rows& row)>& onRow) {
    ensureOpen();
    if (!PQsendQueryParams(connection_, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1))
        fail(nullptr);
    PQsetSingleRowMode(connection_);
    try {
        while (PGresult* result = PQgetResult(connection_)) {
            Rows rows(result);
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_SINGLE_TUPLE)
                onRow(rows);
            else if (status != PGRES_TUPLES_OK)
                fail(result);
        }
    } catch (...) {
        // A reader that stopped half-way leaves the connection in the middle
        // of a result; a fresh one is cheaper than draining unknown rows.
        if (connection_) PQfinish(connection_);
        connection_ = nullptr;
        throw;
    }
}

}  // namespace qvox::database
