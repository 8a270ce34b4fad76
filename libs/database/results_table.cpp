#include "database/results_table.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
    // The counter's row lock orders every finish; taking it before looking
    // for an earlier result of the token also makes two processes storing
    // the same test take turns, so the second one finds the first's row.
    const long long next = tx.query("UPDATE finish_counter SET last = last + 1 RETURNING last").number(0, 0);
    const Rows earlier =
        tx.query("SELECT finish_seq::text, result_line FROM results WHERE token = $1", {token}, true);
    if (earlier.size() > 0) {
        // Give the number back: finish numbers stay gapless.
        tx.execute("UPDATE finish_counter SET last = last - 1");
        return {std::atoll(earlier.text(0, 0).c_str()), false, earlier.text(0, 1)};
    }
    const long long micros =
        std::chrono::duration_cast<std::chrono::microseconds>(finished.time_since_epoch()).count();
    tx.query(
        "INSERT INTO results (finish_seq, token, finished_at, result_line, item_rows)"
        " VALUES ($1, $2, 'epoch'::timestamptz + $3::bigint * interval '1 microsecond', $4, $5)",
        {next, token, micros, Param::bytes(resultLine), Param::bytes(itemRows)});
    return {next, true, resultLine};
}

namespace {

// The results of the scope, column by column, in finish order.
std::string scopedSelect(const char* column, ResultScope scope) {
    if (scope.classId == 0) return std::string("SELECT ") + column + " FROM results ORDER BY finish_seq";
    // A number, never text from outside: safe to write into the statement.
    return std::string("SELECT r.") + column + " FROM results r JOIN tests t ON t.token = r.token WHERE t.class_id = " +
           std::to_string(scope.classId) + " ORDER BY r.finish_seq";
}

}  // namespace

void readResultBytes(Connection& db, const std::function<void(std::string_view)>& onChunk, ResultScope scope) {
    db.eachRow(scopedSelect("result_line", scope), [&](const Rows& row) { onChunk(row.value(0, 0)); });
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

long long lastFinish(Connection& db) {
    return db.query("SELECT last FROM finish_counter").number(0, 0);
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
    db.eachRow(scopedSelect("item_rows", scope), [&](const Rows& row) {
        if (first) onChunk(kItemLogHeaderLine);
        first = false;
        onChunk(row.value(0, 0));
    });
}

long long readResultsAfter(Connection& db, long long after, long long limit,
                           const std::function<void(std::string_view resultLine)>& onResult) {
    const Rows rows = db.query(
        "SELECT finish_seq::text, result_line FROM results WHERE finish_seq > $1 ORDER BY finish_seq LIMIT $2",
        {after, limit}, true);
    long long last = after;
    for (int i = 0; i < rows.size(); ++i) {
        last = std::atoll(rows.text(i, 0).c_str());
        onResult(rows.value(i, 1));
    }
    return last;
}

long long readResultsAfter(Connection& db, long long after, long long limit,
                           const std::function<void(std::string_view resultLine, std::string_view itemRows)>& onResult) {
    const Rows rows = db.query(
        "SELECT finish_seq::text, result_line, item_rows FROM results WHERE finish_seq > $1 ORDER BY finish_seq "
        "LIMIT $2",
        {after, limit}, true);
    long long last = after;
    for (int i = 0; i < rows.size(); ++i) {
        last = std::atoll(rows.text(i, 0).c_str());
        onResult(rows.value(i, 1), rows.value(i, 2));
    }
    return last;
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
    const ResultScope scope = className.empty() ? ResultScope{} : classNamed(db, className);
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
