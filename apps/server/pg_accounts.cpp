/*
 * Stores teacher accounts, their sign-in sessions, classes and per-taker extra attempts in
 * PostgreSQL. Each public method runs its statements as one transaction through the PgStore pool.
 * Times cross the boundary as microseconds since the epoch: they are written through the kAt
 * expression and read back with extract(epoch ...) cast to bigint text. Every class row is read
 * through selectClasses, which pairs kClassColumns with classOf's column indexes, so those two
 * must change together. Database failures reach callers as StoreUnavailable from the pool.
 */
#include "server/pg_accounts.h"

#include <cstdlib>
#include <stdexcept>

namespace qvox::server {

using database::Connection;
using database::Param;
using database::Rows;

namespace {

// Truncates to whole microseconds, the unit both kAt and the epoch extracts below use.
long long microsOf(Clock::time_point moment) {
    return std::chrono::duration_cast<std::chrono::microseconds>(moment.time_since_epoch()).count();
}

// A timestamptz built from a bigint count of microseconds since the epoch. The % marks where the
// parameter number goes.
constexpr const char* kAt = "'epoch'::timestamptz + $%::bigint * interval '1 microsecond'";

// kAt with its parameter number.
std::string at(int parameter) {
    std::string text = kAt;
    // Only the first % is replaced: at(10) yields "... + $10::bigint * interval '1 microsecond'".
    text.replace(text.find('%'), 1, std::to_string(parameter));
    return text;
}

// Each column is cast to text in the order classOf reads it. A class whose teacher was removed
// reads as teacher 0.
constexpr const char* kClassColumns =
    "id::text, coalesce(teacher, 0)::text, name, token, code_choice, class_code::text, one_attempt::text, "
    "return_link, id_from_link::text, show_scores::text, open::text, "
    "((extract(epoch FROM created_at) * 1000000)::bigint)::text";

// Booleans arrive as 'true'/'false' text. An unrecognised code_choice falls back to Random rather
// than failing the read. The folder is not among the columns, so it stays default here.
ClassRecord classOf(const Rows& rows, int i) {
    ClassRecord record;
    record.id = std::atoll(rows.text(i, 0).c_str());
    record.teacher = std::atoll(rows.text(i, 1).c_str());
    record.settings.name = rows.text(i, 2);
    record.token = rows.text(i, 3);
    record.settings.code = codeChoiceOf(rows.value(i, 4)).value_or(CodeChoice::Random);
    record.settings.classCode = std::atoi(rows.text(i, 5).c_str());
    record.settings.oneAttempt = rows.value(i, 6) == "true";
    record.settings.returnLink = rows.text(i, 7);
    record.settings.idFromLink = rows.value(i, 8) == "true";
    record.settings.showScores = rows.value(i, 9) == "true";
    record.open = rows.value(i, 10) == "true";
    record.created = Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::microseconds(std::atoll(rows.text(i, 11).c_str()))));
    return record;
}

}  // namespace

bool PgAccounts::addTeacher(const std::string& name, const std::string& passwordHash) {
    bool added = false;
    pool_.transaction([&](Connection& tx) {
        // RETURNING 1 yields a row only when the insert happened, so a taken name gives false
        // instead of an error.
        added = tx.query("INSERT INTO teachers (name, password_hash) VALUES ($1, $2) ON CONFLICT (name) DO NOTHING "
                         "RETURNING 1",
                         {name, passwordHash})
                    .size() == 1;
    });
    return added;
}

std::optional<TeacherAccount> PgAccounts::teacher(const std::string& name) {
    std::optional<TeacherAccount> found;
    pool_.transaction([&](Connection& tx) {
        const Rows rows = tx.query("SELECT id::text, name, password_hash FROM teachers WHERE name = $1", {name});
        // Reset inside the body, so each run of it starts from empty.
        found.reset();
        if (rows.size() == 1) found = TeacherAccount{std::atoll(rows.text(0, 0).c_str()), rows.text(0, 1), rows.text(0, 2)};
    });
    return found;
}

std::vector<std::string> PgAccounts::teacherNames() {
    std::vector<std::string> names;
    pool_.transaction([&](Connection& tx) {
        names.clear();
        const Rows rows = tx.query("SELECT name FROM teachers ORDER BY name");
        for (int i = 0; i < rows.size(); ++i) names.push_back(rows.text(i, 0));
    });
    return names;
}

bool PgAccounts::removeTeacher(const std::string& name) {
    bool removed = false;
    pool_.transaction([&](Connection& tx) {
        // Closed before the teacher row goes, in the same transaction, so no open class outlives
        // its teacher.
        tx.query("UPDATE classes SET open = false WHERE teacher = (SELECT id FROM teachers WHERE name = $1)", {name});
        // Sessions go with the teacher; classes stay, without one.
        removed = tx.query("DELETE FROM teachers WHERE name = $1 RETURNING 1", {name}).size() == 1;
    });
    return removed;
}

bool PgAccounts::setPassword(const std::string& name, const std::string& passwordHash) {
    bool changed = false;
    pool_.transaction([&](Connection& tx) {
        const Rows rows = tx.query("UPDATE teachers SET password_hash = $2 WHERE name = $1 RETURNING id::text",
                                   {name, passwordHash});
        changed = rows.size() == 1;
        // Every session of that teacher is dropped, ending sign-ins made with the old password.
        // The id comes back as text and is cast again with ::bigint.
        if (changed) tx.query("DELETE FROM sessions WHERE teacher = $1::bigint", {rows.text(0, 0)});
    });
    return changed;
}

void PgAccounts::addSession(const std::string& hash, long long teacher, Clock::time_point now) {
    pool_.transaction([&](Connection& tx) {
        // created_at and used_at both take parameter 3, the same moment. A repeated hash is
        // ignored.
        tx.query("INSERT INTO sessions (hash, teacher, created_at, used_at) VALUES ($1, $2, " + at(3) + ", " + at(3) +
                     ") ON CONFLICT (hash) DO NOTHING",
                 {hash, teacher, microsOf(now)});
    });
}

std::optional<SignedIn> PgAccounts::session(const std::string& hash, Clock::time_point now,
                                            std::chrono::seconds idle) {
    std::optional<SignedIn> who;
    pool_.transaction([&](Connection& tx) {
        who.reset();
        // The database computes microseconds since last use from the caller's now, so the clocks
        // of the server and the database need not agree.
        const Rows rows = tx.query(
            "SELECT s.teacher::text, t.name, ($2::bigint - (extract(epoch FROM s.used_at) * 1000000)::bigint)::text "
            "FROM sessions s JOIN teachers t ON t.id = s.teacher WHERE s.hash = $1",
            {hash, microsOf(now)});
        if (rows.size() == 0) return;
        const long long sinceUse = std::atoll(rows.text(0, 2).c_str());
        // Strictly more than idle expires the session, which is deleted. With idle of 3600 s, a
        // gap of 3,600,000,001 µs ends it, while exactly 3,600,000,000 keeps it.
        if (sinceUse > std::chrono::duration_cast<std::chrono::microseconds>(idle).count()) {
            tx.query("DELETE FROM sessions WHERE hash = $1", {hash});
            return;
        }
        // used_at is rewritten only after more than a minute. A session used every 30 s costs no
        // write, while one after 90 s is refreshed.
        if (sinceUse > 60'000'000LL) tx.query("UPDATE sessions SET used_at = " + at(2) + " WHERE hash = $1", {hash, microsOf(now)});
        who = SignedIn{std::atoll(rows.text(0, 0).c_str()), rows.text(0, 1), hash};
    });
    return who;
}

void PgAccounts::endSession(const std::string& hash) {
    pool_.transaction([&](Connection& tx) { tx.query("DELETE FROM sessions WHERE hash = $1", {hash}); });
}

ClassRecord PgAccounts::addClass(long long teacher, const ClassSettings& settings, const std::string& token,
                                 const std::string& folder, Clock::time_point now) {
    ClassRecord record;
    pool_.transaction([&](Connection& tx) {
        const Rows rows = tx.query(
            "INSERT INTO classes (teacher, name, token, code_choice, class_code, one_attempt, return_link, "
            "id_from_link, show_scores, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, " + at(10) +
                ") ON CONFLICT (teacher, name) DO NOTHING RETURNING id::text",
            {teacher, settings.name, token, codeChoiceName(settings.code), settings.classCode,
             settings.oneAttempt ? "true" : "false", settings.returnLink, settings.idFromLink ? "true" : "false",
             settings.showScores ? "true" : "false", microsOf(now)});
        // ON CONFLICT on (teacher, name) returns no row for a duplicate. The logic_error passes
        // through the pool unchanged, not as StoreUnavailable.
        if (rows.size() == 0) throw std::logic_error("a class of that name exists already");
        // Built from the arguments rather than read back: open is true and created is now.
        record = ClassRecord{std::atoll(rows.text(0, 0).c_str()), teacher, token, settings, true, folder, now};
    });
    return record;
}

std::vector<ClassRecord> PgAccounts::selectClasses(const std::string& where, const Param& key) {
    std::vector<ClassRecord> out;
    pool_.transaction([&](Connection& tx) {
        out.clear();
        const Rows rows =
            tx.query(std::string("SELECT ") + kClassColumns + " FROM classes WHERE " + where + " ORDER BY id", {key});
        for (int i = 0; i < rows.size(); ++i) out.push_back(classOf(rows, i));
    });
    return out;
}

std::vector<ClassRecord> PgAccounts::classes(long long teacher) {
    return selectClasses("teacher = $1", teacher);
}

std::optional<ClassRecord> PgAccounts::classById(long long id) {
    auto found = selectClasses("id = $1", id);
    if (found.empty()) return std::nullopt;
    // Ordered by id, so the lowest id wins if several rows match.
    return found.front();
}

std::optional<ClassRecord> PgAccounts::classByToken(const std::string& token) {
    auto found = selectClasses("token = $1", token);
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::vector<ClassRecord> PgAccounts::classesNamed(const std::string& name) {
    // Matches across every teacher, so several classes may share a name.
    return selectClasses("name = $1", name);
}

void PgAccounts::setOpen(long long id, bool open) {
    pool_.transaction([&](Connection& tx) {
        // An unknown id updates no row and raises nothing.
        tx.query("UPDATE classes SET open = $2 WHERE id = $1", {id, open ? "true" : "false"});
    });
}

int PgAccounts::allowAnother(long long classId, const std::string& takerKey) {
    int extra = 0;
    pool_.transaction([&](Connection& tx) {
        // The upsert makes the first grant return 1 and each later one return the previous total
        // plus one.
        extra = static_cast<int>(tx.query("INSERT INTO extra_attempts (class_id, taker_key, extra) VALUES ($1, $2, 1) "
                                          "ON CONFLICT (class_id, taker_key) DO UPDATE SET extra = extra_attempts.extra + 1 "
                                          "RETURNING extra",
                                          {classId, takerKey})
                                     .number(0, 0));
    });
    return extra;
}

int PgAccounts::extraAttempts(long long classId, const std::string& takerKey) {
    int extra = 0;
    pool_.transaction([&](Connection& tx) {
        const Rows rows =
            tx.query("SELECT extra FROM extra_attempts WHERE class_id = $1 AND taker_key = $2", {classId, takerKey});
        // No row means no grant yet, so 0.
        extra = rows.size() == 1 ? static_cast<int>(rows.number(0, 0)) : 0;
    });
    return extra;
}

}  // namespace qvox::server
