// One connection to PostgreSQL through libpq, and the errors it can give.
// Plain C++, no Qt: the server, q_vox_results and the workbench share it.
//
//   Connection db("postgresql://qvox@127.0.0.1:5432/qvox");
//   db.transaction([&](Connection& tx) {
//       Rows rows = tx.query("SELECT result_line FROM results WHERE token = $1", {token});
//       ...
//   });
//
// A connection that broke (the database restarted, a network cut) is opened
// again by the next call; a transaction that failed because of it is run once
// more on the new connection, so its body must be safe to run twice (every
// write here is keyed, so a second run finds the first one's work).
#pragma once

#include <libpq-fe.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qvox::database {

// Why an operation failed (the server's words, without the URL). unavailable() is true when the database could not
// be reached or could not take the write now (refused or broken connection,
// shutting down, disk full, too many connections, a conflict to retry): the
// caller answers "try again later" and has lost nothing. False means the
// request itself was wrong (a bug, or a schema from a newer program).
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const std::string& message, bool unavailable, std::string sqlState = {});
    bool unavailable() const noexcept { return unavailable_; }
    const std::string& sqlState() const noexcept { return sqlState_; }

private:
    bool unavailable_;
    std::string sqlState_;
};

// "postgresql://" or "postgres://": a connection URL rather than a file name.
bool isDatabaseUrl(std::string_view text);

// The URL with any password replaced by "***", for output that lists
// sources (a URL libpq cannot read shows only its scheme).
std::string redactedUrl(std::string_view url);

// "database qvox on db.example:5432 as qvox": the database a URL names, for
// messages, without the URL or its password (read by libpq's own parser).
std::string describeDatabase(std::string_view url);

// Whether libpq can read the URL at all.
bool readableUrl(std::string_view url);

// Rows of one result, values as raw bytes (binary for bytea, text otherwise).
class Rows {
public:
    explicit Rows(PGresult* result) : result_(result, &PQclear) {}
    int size() const { return PQntuples(result_.get()); }
    bool isNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
    std::string_view value(int row, int column) const {
        return {PQgetvalue(result_.get(), row, column),
                static_cast<std::size_t>(PQgetlength(result_.get(), row, column))};
    }
    std::string text(int row, int column) const { return std::string(value(row, column)); }
    long long number(int row, int column) const;

private:
    std::unique_ptr<PGresult, decltype(&PQclear)> result_;
};

// A parameter: text, or bytes sent as binary (for bytea columns), or NULL.
struct Param {
    Param(std::nullptr_t) : null(true) {}
    Param(std::string text) : value(std::move(text)) {}
    Param(const char* text) : value(text) {}
    Param(long long number) : value(std::to_string(number)) {}
    Param(int number) : value(std::to_string(number)) {}
    static Param bytes(std::string data) {
        Param param(std::move(data));
        param.binary = true;
        return param;
    }
    std::string value;
    bool binary = false;
    bool null = false;
};

class Connection {
public:
    // Connects at once; throws DatabaseError (unavailable) when it cannot.
    // sessionOptions: libpq's "options", such as "-c lock_timeout=3000"; the
    // URL's own options win over them.
    explicit Connection(std::string url, std::string sessionOptions = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement. resultsBinary asks for every column in binary
    // (bytea as its bytes). Throws DatabaseError.
    Rows query(const std::string& sql, const std::vector<Param>& params = {}, bool resultsBinary = false);
    // query, through a statement prepared on this connection under name the
    // first time (and again after a reconnect): a statement run for every
    // request is parsed and planned once per session, not each time. One
    // name, one text.
    Rows prepared(const std::string& name, const std::string& sql, const std::vector<Param>& params = {},
                  bool resultsBinary = false);
    // Runs statements without parameters, any number separated by ";".
    void execute(const std::string& sql);

    // Runs body between BEGIN and COMMIT (ROLLBACK when it throws). A
    // transaction that failed for a reason that may pass (a broken
    // connection, a serialization conflict) is run once more; then the error
    // goes to the caller. isolation: "READ COMMITTED", "REPEATABLE READ READ
    // ONLY", ...
    void transaction(const std::function<void(Connection&)>& body, const std::string& isolation = "READ COMMITTED");

    // Streams the rows of a query one at a time, in binary, to onRow; memory
    // stays flat however many rows there are.
    void eachRow(const std::string& sql, const std::function<void(const Rows& row)>& onRow);

    const std::string& url() const noexcept { return url_; }

private:
    void connect();
    void ensureOpen();
    [[noreturn]] void fail(const PGresult* result);
    // A statement by its text, or by its prepared name (prepared first when new).
    Rows run(const std::string* name, const std::string& sql, const std::vector<Param>& params, bool resultsBinary);

    std::string url_;
    std::string sessionOptions_;
    PGconn* connection_ = nullptr;
    std::set<std::string> prepared_;  // on connection_
};

}  // namespace qvox::database
