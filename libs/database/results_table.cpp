#include "database/results_table.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>

namespace qvox::database {

namespace fs = std::filesystem;

namespace {

// The item log's header of the form with test ids (engine/item_log.h).
// Rows stored by servers before test ids have one field less; the reader
// takes both under this header, so the database's log is one log.
constexpr std::string_view kItemLogHeaderLine =
    "finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms,test_id\r\n";

[[noreturn]] void systemFailure(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

// A new file beside its final name; renamed into place only when whole.
class PendingFile {
public:
    PendingFile(const fs::path& target) : target_(target) {
        std::string pattern = target.string() + ".XXXXXX";
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) systemFailure(pattern);
        temp_ = pattern;
        // As the file store's own files: readable by the group and others.
        ::fchmod(fd_, 0644);
    }
    ~PendingFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!temp_.empty()) {
            std::error_code ignored;
            fs::remove(temp_, ignored);
        }
    }
    void write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                systemFailure(temp_.string());
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    // Empties the file again, for a transaction that runs a second time.
    void reset() {
        if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) systemFailure(temp_.string());
    }
    void sync() {
        if (::fsync(fd_) != 0) systemFailure(temp_.string());
        if (::close(fd_) != 0) {
            fd_ = -1;
            systemFailure(temp_.string());
        }
        fd_ = -1;
    }
    void commit() {
        if (::rename(temp_.c_str(), target_.c_str()) != 0) systemFailure(target_.string());
        temp_.clear();
    }

private:
    fs::path target_;
    fs::path temp_;
    int fd_ = -1;
};

}  // namespace

StoredResult storeResult(Connection& tx, const std::string& token, std::chrono::system_clock::time_point finished,
                         const std::string& resultLine, const std::string& itemRows) {
    const long long micros =
        std::chrono::duration_cast<std::chrono::microseconds>(finished.time_since_epoch()).count();
    const Rows stored = tx.query("SELECT q_vox_store_result($1, $2, $3, $4)::text",
                                 {token, micros, Param::bytes(resultLine), Param::bytes(itemRows)});
    if (!stored.isNull(0, 0)) return {std::atoll(stored.text(0, 0).c_str()), true, resultLine};
    // Stored before (a racing finish waited on the token's row in the index).
    const Rows earlier =
        tx.query("SELECT finish_seq::text, result_line FROM results WHERE token = $1", {token}, true);
    if (earlier.size() == 0) throw DatabaseError("the result of " + token + " is neither new nor stored", false);
    return {std::atoll(earlier.text(0, 0).c_str()), false, earlier.text(0, 1)};
}

long long settledFinish(Connection& db) {
    try {
        return db.query("SELECT q_vox_settled_finish()").number(0, 0);
    } catch (const DatabaseError& error) {
        // A database from before the sequence: its counter was gapless and
        // in commit order, so everything stored is settled.
        if (error.sqlState() == "42883") return std::numeric_limits<long long>::max();
        throw;
    }
}

namespace {

// The results of the scope up to its settled number, column by column, in
// finish order.
std::string scopedSelect(const char* column, ResultScope scope) {
    // Numbers, never text from outside: safe to write into the statement.
    const std::string upTo = " r.finish_seq <= " + std::to_string(scope.upTo);
    if (scope.classId == 0)
        return std::string("SELECT r.") + column + " FROM results r WHERE" + upTo + " ORDER BY r.finish_seq";
    return std::string("SELECT r.") + column + " FROM results r JOIN tests t ON t.token = r.token WHERE t.class_id = " +
           std::to_string(scope.classId) + " AND" + upTo + " ORDER BY r.finish_seq";
}

ResultScope settled(Connection& db, ResultScope scope) {
    if (scope.upTo < 0) scope.upTo = settledFinish(db);
    return scope;
}

}  // namespace

void readResultBytes(Connection& db, const std::function<void(std::string_view)>& onChunk, ResultScope scope) {
    db.eachRow(scopedSelect("result_line", settled(db, scope)), [&](const Rows& row) { onChunk(row.value(0, 0)); });
}

long long readResultPage(Connection& db, ResultScope scope, bool itemRows, long long after, long long upTo,
                         long long limit, const std::function<void(std::string_view)>& onChunk) {
    const std::string column = itemRows ? "r.item_rows" : "r.result_line";
    const std::string sql =
        scope.classId == 0
            ? "SELECT r.finish_seq::text, " + column +
                  " FROM results r WHERE r.finish_seq > $1 AND r.finish_seq <= $2 ORDER BY r.finish_seq LIMIT $3"
            : "SELECT r.finish_seq::text, " + column +
                  " FROM results r JOIN tests t ON t.token = r.token WHERE r.finish_seq > $1 AND r.finish_seq <= $2 "
                  "AND t.class_id = $4 ORDER BY r.finish_seq LIMIT $3";
    std::vector<Param> params{after, upTo, limit};
    if (scope.classId != 0) params.emplace_back(scope.classId);
    const Rows rows = db.query(sql, params, true);
    long long last = after;
    for (int i = 0; i < rows.size(); ++i) {
        last = std::atoll(rows.text(i, 0).c_str());
        onChunk(rows.value(i, 1));
    }
    return last;
}

ResultScope classNamed(Connection& db, const std::string& name) {
    Rows rows = db.query("SELECT id::text FROM classes WHERE name = $1", {name});
    if (rows.size() == 0) {
        const std::size_t slash = name.find('/');
        if (slash != std::string::npos)
            rows = db.query("SELECT c.id::text FROM classes c JOIN teachers t ON t.id = c.teacher "
                            "WHERE t.name = $1 AND c.name = $2",
                            {name.substr(0, slash), name.substr(slash + 1)});
    }
    if (rows.size() == 0) throw DatabaseError("no class named " + name, false);
    if (rows.size() > 1)
        throw DatabaseError("several teachers have a class named " + name + ": name it as TEACHER/" + name, false);
    return ResultScope{std::atoll(rows.text(0, 0).c_str())};
}

void readItemLogBytes(Connection& db, const std::function<void(std::string_view)>& onChunk, ResultScope scope) {
    bool first = true;
    db.eachRow(scopedSelect("item_rows", settled(db, scope)), [&](const Rows& row) {
        if (first) onChunk(kItemLogHeaderLine);
        first = false;
        onChunk(row.value(0, 0));
    });
}

namespace {

// The rows after `after` up to the settled number, at most limit; the number
// read up to: the last one delivered of a full page, else the settled one.
long long readAfter(Connection& db, long long after, long long limit, bool withRows,
                    const std::function<void(const Rows& rows, int row)>& onRow) {
    const long long upTo = settledFinish(db);
    const Rows rows = db.query(std::string("SELECT finish_seq::text, result_line") + (withRows ? ", item_rows" : "") +
                                   " FROM results WHERE finish_seq > $1 AND finish_seq <= $3 ORDER BY finish_seq LIMIT $2",
                               {after, limit, upTo},
                               true);
    for (int i = 0; i < rows.size(); ++i) onRow(rows, i);
    if (rows.size() > 0 && rows.size() == limit) return std::atoll(rows.text(rows.size() - 1, 0).c_str());
    if (upTo == std::numeric_limits<long long>::max())
        return rows.size() > 0 ? std::atoll(rows.text(rows.size() - 1, 0).c_str()) : after;
    return std::max(after, upTo);
}

}  // namespace

long long readResultsAfter(Connection& db, long long after, long long limit,
                           const std::function<void(std::string_view resultLine)>& onResult) {
    return readAfter(db, after, limit, false, [&](const Rows& rows, int i) { onResult(rows.value(i, 1)); });
}

long long readResultsAfter(Connection& db, long long after, long long limit,
                           const std::function<void(std::string_view resultLine, std::string_view itemRows)>& onResult) {
    return readAfter(db, after, limit, true,
                     [&](const Rows& rows, int i) { onResult(rows.value(i, 1), rows.value(i, 2)); });
}

std::string_view itemLogHeaderLine() {
    return kItemLogHeaderLine;
}

ExportCounts exportResults(const std::string& url, const fs::path& dir, bool replace, const std::string& className) {
    const fs::path results = dir / "q_vox_dat.txt", items = dir / "q_vox_items.csv";
    if (!replace) {
        for (const fs::path& path : {results, items}) {
            std::error_code error;
            if (fs::symlink_status(path, error).type() != fs::file_type::not_found)
                throw std::system_error(std::make_error_code(std::errc::file_exists), path.string());
        }
    }
    Connection db(url);
    // Before any file is begun: a wrong name leaves nothing behind.
    ResultScope scope = className.empty() ? ResultScope{} : classNamed(db, className);
    // Settled before the snapshot, which then holds every result up to it.
    scope.upTo = settledFinish(db);
    PendingFile resultsFile(results), itemsFile(items);
    ExportCounts counts;
    // One snapshot for both files, so that they hold the same tests even
    // while servers go on finishing more.
    db.transaction(
        [&](Connection& tx) {
            counts = {};
            resultsFile.reset();
            itemsFile.reset();
            readResultBytes(
                tx,
                [&](std::string_view line) {
                    resultsFile.write(line);
                    ++counts.results;
                },
                scope);
            readItemLogBytes(tx, [&](std::string_view rows) { itemsFile.write(rows); }, scope);
        },
        "REPEATABLE READ READ ONLY");
    resultsFile.sync();
    itemsFile.sync();
    resultsFile.commit();
    itemsFile.commit();
    if (const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return counts;
}

}  // namespace qvox::database
