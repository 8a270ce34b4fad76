#include "server/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "engine/errors.h"
#include "engine/finished_test.h"
#include "engine/item_log.h"
#include "engine/locked_append.h"
#include "engine/results_file.h"
#include "server/replay.h"
#include "server/sqlite_schema.h"
#include "server/sqlite_statement.h"

namespace qvox::server {
namespace {

using sqlite::Statement;
using sqlite::Transaction;
using sqlite::unavailable;

enum FileState { kNotBegun = 0, kPending = 1, kDone = 2 };

// The tokens a query gives in its first column.
std::vector<std::string> tokensOf(Statement& query) {
    std::vector<std::string> tokens;
    while (query.step()) tokens.push_back(query.text(0));
    return tokens;
}

// A statement of one parameter, the token, run for each token.
void forEachToken(sqlite::StatementCache& statements, const std::vector<std::string>& tokens, const char* sql) {
    for (const std::string& token : tokens) {
        Statement each(statements, sql);
        each.bind(1, token);
        each.step();
    }
}

// Creates the file when no entry of that name exists; never truncates.
// Returns 0 or the errno.
int createIfMissing(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

long long fileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<long long>(st.st_size);
}

// Whether body is in the file at a line start at or after offset (from the
// start when the file is now shorter than offset: it was replaced meanwhile),
// at a position no other test claims.
bool landedAfter(const std::string& path, long long offset, const std::string& body,
                 const std::function<bool(long long)>& claimed) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const long long size = fileSize(path);
    long long from = offset <= size ? offset : 0;
    if (from > 0) --from;  // the byte before, to see a line start
    in.seekg(from);
    const std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at = tail.find(body); at != std::string::npos; at = tail.find(body, at + 1)) {
        const long long position = from + static_cast<long long>(at);
        if ((position == 0 || (at > 0 && tail[at - 1] == '\n')) && !claimed(position)) return true;
    }
    return false;
}

// A finished test's summary: the columns after the test's own, in this order.
#define SUMMARY_COLUMNS "finished_ms, yes_counts, raw, adjusted, test_id"

std::chrono::system_clock::time_point momentOfMillis(long long ms) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

long long millisOf(std::chrono::system_clock::time_point moment) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
}

std::optional<TestSummary> summaryAt(const Statement& row, int first) {
    if (row.isNull(first)) return std::nullopt;
    const auto yes = yesCountsOf(row.text(first + 1));
    if (!yes) return std::nullopt;
    TestSummary summary;
    summary.finished = momentOfMillis(row.integer(first));
    summary.yes = *yes;
    summary.raw = row.integer(first + 2);
    summary.adjusted = row.integer(first + 3);
    summary.flags = flagsOf(*yes);
    summary.testId = row.text(first + 4);
    return summary;
}

// Binds the summary's columns from `first` on, in SUMMARY_COLUMNS' order.
void bindSummary(Statement& statement, int first, const TestSummary& summary) {
    statement.bind(first, millisOf(summary.finished)).bind(first + 1, yesCountsText(summary.yes));
    statement.bind(first + 2, static_cast<long long>(summary.raw)).bind(first + 3, static_cast<long long>(summary.adjusted));
    statement.bind(first + 4, summary.testId);
}

std::string databaseError(sqlite3* db, const std::string& path) {
    return path + ": " + (db ? sqlite3_errmsg(db) : "cannot open the database");
}

}  // namespace

SqliteStore::SqliteStore(const std::string& folder)
    : folder_(folder),
      resultsPath_(folder + "/" + kResultsFilePath),
      itemLogPath_(folder + "/" + kItemLogPath),
      dbPath_(folder + "/" + kDatabaseName),
      statements_(std::make_unique<sqlite::StatementCache>()) {
    open();
    try {
        for (const std::string* path : {&resultsPath_, &itemLogPath_})
            if (const int err = createIfMissing(*path)) throw std::runtime_error(*path + ": " + std::strerror(err));
    } catch (...) {
        close();
        throw;
    }
    checkpointer_ = std::thread([this] { checkpointLoop(); });
}

void SqliteStore::open() {
    // No mutex of SQLite's own: dbMutex_ already keeps every use of the
    // connection to one thread at a time, and SQLite's would be taken and
    // let go again in every call, each column read included.
    if (sqlite3_open_v2(dbPath_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string message = databaseError(db_, dbPath_);
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error(message);
    }
    // flock does not touch SQLite's own (fcntl) locks; the descriptor stays
    // open for the store's life, since closing any descriptor of the file
    // would drop those.
    ownerFd_ = ::open(dbPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (ownerFd_ < 0 || ::flock(ownerFd_, LOCK_EX | LOCK_NB) != 0) {
        const std::string message = dbPath_ + ": another q_vox_server is using this folder";
        close();
        throw std::runtime_error(message);
    }
    sqlite::waitWhenBusy(db_);
    try {
        exec("PRAGMA journal_mode=WAL");
        // A commit survives the server's crash or kill without a sync of its
        // own, which would cost every answered set a disk flush (p50 23 ms
        // instead of 1.4 ms with 200 takers). A power cut may lose the last
        // moments' sets of tests in progress, which the page then asks for
        // again; the one mark that must survive it is synced (setFileState).
        exec("PRAGMA synchronous=NORMAL");
        // Checkpoints (and their syncs) run on the checkpointer's own
        // connection, not in whichever request's commit crosses the limit;
        // a WAL that grew in a burst is cut back once it is copied.
        exec("PRAGMA wal_autocheckpoint=0");
        exec("PRAGMA journal_size_limit=16777216");
        migrateSqlite(db_);
    } catch (const std::exception& failure) {
        // "database disk image is malformed" alone names no file.
        std::string message = failure.what();
        if (message.find(dbPath_) == std::string::npos) message = dbPath_ + ": " + message;
        close();
        throw std::runtime_error(message);
    }
    struct stat st {};
    ::fstat(ownerFd_, &st);
    opened_ = {st.st_dev, st.st_ino};
    statements_->reset(db_);
}

void SqliteStore::close() noexcept {
    statements_->reset(nullptr);  // a connection with statements left does not close
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    if (ownerFd_ >= 0) ::close(ownerFd_);
    ownerFd_ = -1;
}

SqliteStore::~SqliteStore() {
    {
        std::lock_guard lock(checkpointMutex_);
        stopping_ = true;
    }
    checkpointWake_.notify_all();
    if (checkpointer_.joinable()) checkpointer_.join();
    close();
}

void SqliteStore::checkpointLoop() {
    std::unique_lock lock(checkpointMutex_);
    while (!checkpointWake_.wait_for(lock, kCheckpointEvery, [this] { return stopping_; })) {
        lock.unlock();
        checkpoint();
        lock.lock();
    }
}

void SqliteStore::checkpoint() noexcept {
    // A connection of its own, opened for each round: it copies what the
    // WAL holds into the database and syncs both while requests go on
    // committing on the store's connection (a passive checkpoint takes no
    // lock a writer waits for), and it always reaches the file now under
    // the folder's name, even after the store wrote a deleted one back.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        sqlite3_exec(db, "PRAGMA journal_size_limit=16777216", nullptr, nullptr, nullptr);
        // A connection learns that the file is in WAL mode, and opens the
        // WAL, only with its first read: until then a checkpoint is a no-op
        // that reports success, and the WAL would grow without end.
        sqlite3_exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
        sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    sqlite3_close(db);
}

void SqliteStore::syncLog() {
    // The commit just made is in the WAL's pages in memory; this makes it
    // durable without the connection's lock held across the sync. Should a
    // checkpoint have restarted the WAL meanwhile, it synced the database
    // holding the commit first.
    const std::string wal = dbPath_ + "-wal";
    const int fd = ::open(wal.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw StoreUnavailable(wal + ": " + std::strerror(errno));
    const int rc = ::fdatasync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0) throw StoreUnavailable(wal + ": " + std::strerror(err));
}

std::unique_lock<std::mutex> SqliteStore::use() {
    // The look at the folder's file comes before the lock, which is held
    // for less time then; should it show a change, it is looked at again
    // under the lock.
    struct stat seen {};
    const bool there = ::stat(dbPath_.c_str(), &seen) == 0;
    std::unique_lock lock(dbMutex_, std::defer_lock);
    if (mayWait()) {
        lock.lock();
    } else if (!lock.try_lock()) {
        // A thread that must not wait still waits for a holder that never
        // waits either (another I/O thread's set: a few reads and an
        // unsynced commit), which costs far less than handing the request
        // to a worker; for any other holder, or should even that take long
        // (a starved machine), it hands it over.
        if (!quickHolder_.load(std::memory_order_relaxed) || !waitForQuickHolder(lock)) throw WouldWait{};
    }
    quickHolder_.store(!mayWait(), std::memory_order_relaxed);
    if (!db_ || !there || seen.st_dev != opened_.first || seen.st_ino != opened_.second) checkFile();
    // A failure that left a transaction open (SQLite may, on a full disk)
    // must not swallow the next statements.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return lock;
}

bool SqliteStore::waitForQuickHolder(std::unique_lock<std::mutex>& lock) {
    // Spun for first: the two I/O threads meet on the lock at most sets,
    // and a thread put to sleep and woken again costs both of them more
    // than the rest of the holder's commit. Past the spin, short sleeps;
    // never a wait the lock itself would end, so that a holder that turns
    // out to be a worker is noticed and left to.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (lock.try_lock()) return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#elif defined(__aarch64__)
            asm volatile("yield");
#endif
        }
        if (!quickHolder_.load(std::memory_order_relaxed)) return false;
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= kQuickWait) return false;
        if (waited >= kQuickSpin) std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
}

void SqliteStore::checkFile() {
    if (!db_) throw StoreUnavailable(dbPath_ + ": not open (" + lost_ + ")");
    struct stat now {};
    const bool there = ::stat(dbPath_.c_str(), &now) == 0;
    if (there && now.st_dev == opened_.first && now.st_ino == opened_.second) return;
    beforeWaiting();  // a copy to make
    if (there || errno != ENOENT) {
        // Another file under the name: which one holds the truth is for a
        // person to decide. This server keeps its own copy beside it and
        // stops using the folder's database.
        const std::string copy = dbPath_ + ".server-copy";
        const bool kept = backupTo(copy);
        lost_ = "replaced by another file while the server ran; " +
                (kept ? "the server's own copy is in " + copy : std::string("the server could not copy its own")) +
                "; stop the server, choose the file to keep, and start it again";
        std::cerr << "q_vox_server: " << dbPath_ << ": " << lost_ << std::endl;
        close();
        throw StoreUnavailable(dbPath_ + ": " + lost_);
    }
    // Deleted: everything is still open here, and written back now, so
    // that neither this server nor the next start loses a test.
    const std::string restoring = dbPath_ + ".restoring";
    if (!backupTo(restoring)) {
        lost_ = "deleted while the server ran, and could not be written back";
        std::cerr << "q_vox_server: " << dbPath_ << ": " << lost_ << std::endl;
        throw StoreUnavailable(dbPath_ + ": " + lost_);
    }
    close();  // the deleted file's own -wal and -shm go with it
    if (::rename(restoring.c_str(), dbPath_.c_str()) != 0) {
        lost_ = std::string("deleted while the server ran; its copy is in ") + restoring;
        std::cerr << "q_vox_server: " << dbPath_ << ": " << lost_ << std::endl;
        throw StoreUnavailable(dbPath_ + ": " + lost_);
    }
    try {
        open();
    } catch (const std::exception& failure) {
        lost_ = failure.what();
        throw StoreUnavailable(lost_);
    }
    std::cerr << "q_vox_server: " << dbPath_ << ": deleted while the server ran; written back from the open copy"
              << std::endl;
}

bool SqliteStore::backupTo(const std::string& path) {
    ::unlink(path.c_str());
    sqlite3* copy = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db_, "main");
        ok = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        if (backup) ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
    }
    sqlite3_close(copy);
    return ok;
}

void SqliteStore::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "failed";
        sqlite3_free(message);
        throw StoreUnavailable(dbPath_ + ": " + text);
    }
}

void SqliteStore::createTest(const std::string& token, const std::string& identity, std::int32_t code) {
    const auto lock = use();
    Transaction write(*statements_, Transaction::Write);
    insertIn(token, identity, code, nullptr);
    // Only a committed test is a test: the caller answers 201 after this.
    write.commit();
}

StartResult SqliteStore::createTest(const std::string& token, const std::string& identity, std::int32_t code,
                                   const ClassTest& inClass) {
    const auto lock = use();
    Transaction write(*statements_, Transaction::Write);
    if (inClass.attemptsAllowed > 0) {
        Statement count(*statements_, "SELECT count(*) FROM tests WHERE class = ? AND taker_key = ?");
        count.bind(1, inClass.classId).bind(2, inClass.takerKey);
        count.step();
        if (count.integer(0) >= inClass.attemptsAllowed) return StartResult::AttemptUsed;
    }
    insertIn(token, identity, code, &inClass);
    markChanged(token);
    write.commit();
    return StartResult::Created;
}

void SqliteStore::insertIn(const std::string& token, const std::string& identity, std::int32_t code,
                           const ClassTest* inClass) {
    Statement insert(*statements_,
                     inClass ? "INSERT INTO tests (token, identity, code, created_ms, class, taker_key, link_id, folder)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"
                             : "INSERT INTO tests (token, identity, code, created_ms) VALUES (?, ?, ?, ?)");
    insert.bind(1, token).bind(2, identity).bind(3, static_cast<long long>(code));
    insert.bind(4, millisOf(std::chrono::system_clock::now()));
    if (inClass)
        insert.bind(5, inClass->classId).bind(6, inClass->takerKey).bind(7, inClass->linkId).bind(8, inClass->folder);
    try {
        insert.step();
    } catch (const StoreUnavailable&) {
        if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_PRIMARYKEY)
            throw std::logic_error("createTest: the token is already taken");
        throw;
    }
}

void SqliteStore::markChanged(const std::string& token) {
    Statement count(*statements_, "UPDATE change_counter SET last = last + 1 WHERE EXISTS "
                         "(SELECT 1 FROM tests WHERE token = ? AND class IS NOT NULL)");
    count.bind(1, token);
    count.step();
    if (sqlite3_changes(db_) == 0) return;
    Statement mark(*statements_, "UPDATE tests SET change_seq = (SELECT last FROM change_counter) WHERE token = ?");
    mark.bind(1, token);
    mark.step();
}

std::vector<ClassChange> SqliteStore::classChanges(long long classId, long long& cursor) {
    const auto lock = use();
    Transaction read(*statements_, Transaction::Read);
    // Writes take turns here, so a change numbered later is also committed later: the cursor misses nothing.
    Statement select(*statements_,
                     "SELECT t.token, t.change_seq, (SELECT count(*) FROM tests e WHERE e.class = t.class"
                     " AND e.taker_key = t.taker_key AND e.rowid <= t.rowid), t.identity, t.code, t.created_ms,"
                     " CASE WHEN t.sets_removed THEN 20 ELSE (SELECT count(*) FROM sets s WHERE s.token = t.token) END,"
                     " t.saved, t.reason, " SUMMARY_COLUMNS " FROM tests t"
                     " WHERE t.class = ? AND t.change_seq > ? ORDER BY t.change_seq");
    select.bind(1, classId).bind(2, cursor);
    std::vector<ClassChange> out;
    while (select.step()) {
        ClassChange& change = out.emplace_back();
        change.token = select.text(0);
        change.attempt = static_cast<int>(select.integer(2));
        change.identity = select.text(3);
        change.code = static_cast<std::int32_t>(select.integer(4));
        change.started = momentOfMillis(select.integer(5));
        change.sets = static_cast<int>(select.integer(6));
        if (!select.isNull(7)) change.outcome = SaveOutcome{select.integer(7) != 0, select.text(8)};
        change.summary = summaryAt(select, 9);
        cursor = std::max(cursor, select.integer(1));
    }
    read.commit();
    return out;
}

std::optional<StoredTest> SqliteStore::loadTest(const std::string& token) {
    const auto lock = use();
    Transaction read(*statements_, Transaction::Read);  // the test and its sets as of one moment
    std::optional<StoredTest> out = loadIn(token);
    read.commit();
    return out;
}

std::optional<StoredTest> SqliteStore::loadIn(const std::string& token, TestRowFlags* flags) {
    Statement test(*statements_, "SELECT identity, code, saved, reason, class, link_id, folder, created_ms, word_list,"
                                 " " SUMMARY_COLUMNS ", sets_removed FROM tests WHERE token = ?");
    test.bind(1, token);
    if (!test.step()) return std::nullopt;
    StoredTest out;
    out.token = token;
    out.identity = test.text(0);
    out.code = static_cast<std::int32_t>(test.integer(1));
    if (!test.isNull(2)) out.outcome = SaveOutcome{test.integer(2) != 0, test.text(3)};
    out.classId = test.integer(4);
    out.linkId = test.text(5);
    out.folder = test.text(6);
    out.started = momentOfMillis(test.integer(7));
    out.wordList = test.text(8);
    out.summary = summaryAt(test, 9);
    if (flags) *flags = {!test.isNull(4), test.integer(14) != 0};
    Statement sets(*statements_,
                   "SELECT answers, rt1, rt2, rt3, rt4, rt5, rt6, answered_ms FROM sets WHERE token = ? ORDER BY n");
    sets.bind(1, token);
    out.sets.reserve(kSetsPerTest);
    while (sets.step()) {
        SetAnswers set;
        set.answers = sets.text(0);
        for (int i = 0; i < kAnswersPerSet; ++i) set.rtMs[static_cast<std::size_t>(i)] = sets.real(1 + i);
        set.answeredAt = momentOfMillis(sets.integer(7));
        out.sets.push_back(std::move(set));
    }
    return out;
}

RecordResult SqliteStore::recordSet(const std::string& token, int set, const SetAnswers& answers) {
    return recordAndLoad(token, set, answers).result;
}

Store::Recorded SqliteStore::recordAndLoad(const std::string& token, int set, const SetAnswers& answers) {
    const auto lock = use();
    Transaction write(*statements_, Transaction::Write);
    // The test as it stands is read first: its sets decide the request, and
    // with the new one added they are the test after it, so nothing is read
    // twice.
    TestRowFlags flags;
    std::optional<StoredTest> test = loadIn(token, &flags);
    Recorded out{RecordResult::NotFound, std::nullopt};
    if (!test) return out;
    // Its sets are gone with the time an admin keeps them: nothing to compare a body with.
    if (flags.setsRemoved) {
        out.result = RecordResult::Finished;
        return out;
    }
    // A test's sets are 1 to count, with no gap: a set is only ever added as
    // the next one, and they are only ever removed all together.
    const auto count = static_cast<int>(test->sets.size());
    if (set >= 1 && set <= count) {
        if (!test->sets[static_cast<std::size_t>(set - 1)].sameBody(answers)) {
            out.result = RecordResult::Conflict;
            return out;
        }
        out.result = RecordResult::Repeated;
        out.test = std::move(test);
        return out;
    }
    if (count >= kSetsPerTest) {
        out.result = RecordResult::Finished;
        return out;
    }
    if (set != count + 1) {
        out.result = RecordResult::OutOfOrder;
        return out;
    }
    Statement insert(*statements_, "INSERT INTO sets (token, n, answers, rt1, rt2, rt3, rt4, rt5, rt6, answered_ms)"
                          " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, token).bind(2, static_cast<long long>(set)).bind(3, answers.answers);
    for (int i = 0; i < kAnswersPerSet; ++i) insert.bind(4 + i, answers.rtMs[static_cast<std::size_t>(i)]);
    const long long answeredMs = millisOf(answers.answeredAt);
    insert.bind(10, answeredMs);
    insert.step();
    if (flags.inClass) markChanged(token);
    write.commit();
    // As a later read gives it back: the time to the millisecond the column keeps.
    SetAnswers stored = answers;
    stored.answeredAt = momentOfMillis(answeredMs);
    test->sets.push_back(std::move(stored));
    out.result = RecordResult::Recorded;
    out.test = std::move(test);
    return out;
}

void SqliteStore::setFileStates(const std::string& token, const FileMarks& marks) {
    const auto lock = use();
    Statement update(*statements_, "UPDATE tests SET results_state = ?, results_offset = ?, items_state = ?,"
                                   " items_offset = ? WHERE token = ?");
    update.bind(1, static_cast<long long>(marks.results.state)).bind(2, marks.results.offset);
    update.bind(3, static_cast<long long>(marks.items.state)).bind(4, marks.items.offset).bind(5, token);
    update.step();
}

SaveOutcome SqliteStore::finish(const std::string& token, const FinishedTest& test) {
    beforeWaiting();  // the files' locks and a synced mark
    std::lock_guard finishing(finishMutexes_[std::hash<std::string>{}(token) % finishMutexes_.size()]);
    std::string folder;
    FileMarks marks;
    {
        const auto lock = use();
        Statement saved(*statements_, "SELECT saved, reason, folder, results_state, results_offset, items_state,"
                                      " items_offset FROM tests WHERE token = ?");
        saved.bind(1, token);
        if (!saved.step()) throw std::logic_error("finish: no such test");
        if (!saved.isNull(0) && saved.integer(0) != 0) return SaveOutcome{true, {}};
        folder = saved.text(2);
        marks.results = {static_cast<int>(saved.integer(3)), saved.integer(4)};
        marks.items = {static_cast<int>(saved.integer(5)), saved.integer(6)};
    }
    // A class's test goes to the class's own files.
    const std::string resultsPath = folder.empty() ? resultsPath_ : folder_ + "/" + folder + "/" + kResultsFilePath;
    const std::string itemLogPath = folder.empty() ? itemLogPath_ : folder_ + "/" + folder + "/" + kItemLogPath;
    std::lock_guard appending(appendMutex_);
    // An append that was begun may have landed before the process died; a
    // line just like it that another test's mark claims is not it. The rows
    // may be in either form of the log.
    const auto landed = [&](const FileMark& mark, const char* column, const std::string& path,
                            const std::string& body) {
        return mark.state == kDone ||
               (mark.state == kPending && !body.empty() && landedAfter(path, mark.offset, body, [&](long long position) {
                    return claimedElsewhere(token, column, folder, position);
                }));
    };
    bool line = landed(marks.results, "results", resultsPath, test.resultLine);
    bool rows = line && (landed(marks.items, "items", itemLogPath, test.itemRows) ||
                         landed(marks.items, "items", itemLogPath, test.itemRowsFirstForm));
    std::string reason;
    if (!line || !rows) {
        // Both files' sizes before the appends, in one commit, synced
        // before either append: were the mark lost with an append that
        // survived, the test would be saved twice. The rows' offset may lie
        // before the line's append; recovery looks at or after it.
        // The server collects: a file removed while it runs is made again.
        for (const std::string* path : {&resultsPath, &itemLogPath}) {
            if (const int err = createIfMissing(*path); err != 0 && reason.empty())
                reason = path->substr(path->rfind('/') + 1) + ": " + EInOutError(ioCodeForErrno(err)).what();
        }
        if (reason.empty()) {
            // The one save of a finished test, under both files' locks, so
            // that the two files list tests in one order. The desktop writes
            // the item rows even when the result line failed, lest their
            // data be lost; here the database keeps both, so a failure leaves
            // both files as they were and the next finish tries again.
            FinishedTestSave save;
            save.rowsNeedLine = true;
            if (!line) {
                save.resultsFile = resultsPath;
                save.resultLine = test.resultLine.substr(0, test.resultLine.size() - 2);  // the save ends it
            }
            save.itemLogFile = itemLogPath;
            save.itemRows = [&test](ItemLogForm form) {
                return form == ItemLogForm::First ? test.itemRowsFirstForm : test.itemRows;
            };
            // Under the locks, so the sizes are where the appends begin.
            save.beforeWrite = [&](long long resultsSize, long long itemLogSize) {
                if (resultsSize >= 0) marks.results = {kPending, resultsSize};
                if (itemLogSize >= 0) marks.items = {kPending, itemLogSize};
                setFileStates(token, marks);
                syncLog();
            };
            const FinishedTestSaved saved = saveFinishedTest(save);
            line = line || saved.line;
            rows = saved.rows;
            for (const auto& [failure, path] : {std::pair{saved.lineFailure, &resultsPath}, {saved.rowsFailure, &itemLogPath}}) {
                if (!failure || !reason.empty()) continue;
                try {
                    std::rethrow_exception(failure);
                } catch (const EInOutError& error) {
                    // The taker sees the reason: the file's name, not where the server keeps it.
                    reason = path->substr(path->rfind('/') + 1) + ": " + error.what();
                }
            }
            if (reason.empty() && !(line && rows)) reason = "a results file is no longer there";
        }
    }
    if (line) marks.results.state = kDone;
    else marks.results = {kNotBegun, 0};
    if (rows) marks.items.state = kDone;
    else marks.items = {kNotBegun, 0};

    // The done marks need no sync of their own: lost, the pending marks
    // lead the next finish to the bytes already in the files.
    SaveOutcome outcome{line && rows, reason, line && !rows};
    const auto lock = use();
    Transaction write(*statements_, Transaction::Write);
    // The summary comes with the outcome: a test the list shows as finished
    // never lacks it.
    Statement update(*statements_, "UPDATE tests SET saved = ?, reason = ?, results_state = ?, results_offset = ?,"
                                   " items_state = ?, items_offset = ?, finished_ms = ?, yes_counts = ?, raw = ?,"
                                   " adjusted = ?, test_id = ? WHERE token = ?");
    update.bind(1, static_cast<long long>(outcome.saved)).bind(2, outcome.reason);
    update.bind(3, static_cast<long long>(marks.results.state)).bind(4, marks.results.offset);
    update.bind(5, static_cast<long long>(marks.items.state)).bind(6, marks.items.offset);
    bindSummary(update, 7, test.summary);
    update.bind(12, token);
    update.step();
    markChanged(token);
    write.commit();
    return outcome;
}

bool SqliteStore::claimedElsewhere(const std::string& token, const char* column, const std::string& folder,
                                   long long offset) {
    const auto lock = use();
    const std::string sql = std::string("SELECT 1 FROM tests WHERE token <> ? AND folder = ? AND ") + column +
                            "_state IN (1, 2) AND " + column + "_offset = ? LIMIT 1";
    Statement select(*statements_, sql);
    select.bind(1, token).bind(2, folder).bind(3, offset);
    return select.step();
}

std::vector<std::string> SqliteStore::unfinishedSaves() {
    const auto lock = use();
    Statement select(*statements_, "SELECT token FROM tests WHERE saved IS NOT 1"
                          " AND (SELECT count(*) FROM sets WHERE sets.token = tests.token) = ?");
    select.bind(1, static_cast<long long>(kSetsPerTest));
    std::vector<std::string> tokens;
    while (select.step()) tokens.push_back(select.text(0));
    return tokens;
}

void SqliteStore::keepWordList(const std::string& id, const std::string& text) {
    const auto lock = use();
    Transaction write(*statements_, Transaction::Write);
    Statement insert(*statements_, "INSERT OR IGNORE INTO word_lists (id, content, stored_ms) VALUES (?, ?, ?)");
    insert.bind(1, id).bind(2, text).bind(3, millisOf(std::chrono::system_clock::now()));
    insert.step();
    write.commit();
}

std::optional<std::string> SqliteStore::wordListText(const std::string& id) {
    const auto lock = use();
    Statement select(*statements_, "SELECT content FROM word_lists WHERE id = ?");
    select.bind(1, id);
    if (!select.step()) return std::nullopt;
    return select.text(0);
}

void SqliteStore::setTestWordList(const std::string& token, const std::string& id) {
    const auto lock = use();
    Transaction write(*statements_, Transaction::Write);
    Statement update(*statements_, "UPDATE tests SET word_list = ? WHERE token = ?");
    update.bind(1, id).bind(2, token);
    update.step();
    write.commit();
}

std::string SqliteStore::claimRequestKey(const std::string& key, const std::string& token) {
    const auto lock = use();
    Transaction write(*statements_, Transaction::Write);
    Statement insert(*statements_, "INSERT OR IGNORE INTO request_keys (key, token, created_ms) VALUES (?, ?, ?)");
    insert.bind(1, key).bind(2, token).bind(3, millisOf(std::chrono::system_clock::now()));
    insert.step();
    Statement select(*statements_, "SELECT token FROM request_keys WHERE key = ?");
    select.bind(1, key);
    const std::string bound = select.step() ? select.text(0) : token;
    write.commit();
    return bound;
}

std::vector<std::string> SqliteStore::testsWithoutSummary(int limit) {
    const auto lock = use();
    Statement select(*statements_, "SELECT token FROM tests WHERE saved IS NOT NULL AND finished_ms IS NULL LIMIT ?");
    select.bind(1, static_cast<long long>(limit));
    std::vector<std::string> tokens;
    while (select.step()) tokens.push_back(select.text(0));
    return tokens;
}

void SqliteStore::keepSummary(const std::string& token, const TestSummary& summary) {
    const auto lock = use();
    Transaction write(*statements_, Transaction::Write);
    Statement update(*statements_, "UPDATE tests SET finished_ms = ?, yes_counts = ?, raw = ?, adjusted = ?, test_id = ?"
                                   " WHERE token = ? AND finished_ms IS NULL");
    bindSummary(update, 1, summary);
    update.bind(6, token);
    update.step();
    write.commit();
}

int SqliteStore::removeAbandoned(std::chrono::system_clock::time_point before) {
    const auto lock = use();
    Transaction write(*statements_, Transaction::Write);
    const long long cutoff = millisOf(before);
    // Finished tests (all 20 sets) stay whatever their save: the retry owns them.
    Statement abandoned(*statements_,
                        "SELECT t.token FROM tests t WHERE t.saved IS NULL"
                        " AND coalesce((SELECT max(answered_ms) FROM sets s WHERE s.token = t.token), t.created_ms) < ?"
                        " AND (SELECT count(*) FROM sets s WHERE s.token = t.token) < ?");
    abandoned.bind(1, cutoff).bind(2, static_cast<long long>(kSetsPerTest));
    const std::vector<std::string> tokens = tokensOf(abandoned);
    forEachToken(*statements_, tokens, "DELETE FROM sets WHERE token = ?");
    forEachToken(*statements_, tokens, "DELETE FROM tests WHERE token = ?");
    Statement keys(*statements_, "DELETE FROM request_keys WHERE created_ms < ?");
    keys.bind(1, cutoff);
    keys.step();
    write.commit();
    return static_cast<int>(tokens.size());
}

int SqliteStore::removeOldSets(std::chrono::system_clock::time_point before, int limit) {
    const auto lock = use();
    Transaction write(*statements_, Transaction::Write);
    // The pages freed go to the file's free list, and the next tests' sets
    // fill them: the file keeps its size instead of growing with history.
    Statement old(*statements_, "SELECT token FROM tests WHERE saved = 1 AND sets_removed = 0 AND finished_ms < ?"
                                " ORDER BY finished_ms LIMIT ?");
    old.bind(1, millisOf(before)).bind(2, static_cast<long long>(limit));
    const std::vector<std::string> tokens = tokensOf(old);
    forEachToken(*statements_, tokens, "DELETE FROM sets WHERE token = ?");
    forEachToken(*statements_, tokens, "UPDATE tests SET sets_removed = 1 WHERE token = ?");
    write.commit();
    return static_cast<int>(tokens.size());
}

}  // namespace qvox::server
