// Where the server keeps the people who give the test and what they made:
// teachers (a name and an Argon2id hash of the password), their sessions
// (only a hash of each cookie), their classes, and the extra attempts a
// teacher allowed a taker. Apart from the tests in progress (store.h): a
// concern of its own, with a side in the folder's SQLite file and one in
// PostgreSQL.
//
// Every method throws StoreUnavailable when the store cannot be reached or
// fails; nothing is half-changed then.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "server/routes.h"
#include "server/store.h"

namespace qvox::server {

using Clock = std::chrono::system_clock;

struct TeacherAccount {
    long long id = 0;
    std::string name;
    std::string passwordHash;  // crypto_pwhash_str's text
};

// How a class's takers get their code (which fixes the form's order).
enum class CodeChoice {
    Class,   // one code for the whole class
    Random,  // a random code for each taker, so that neighbours see different orders
    Taker,   // typed by the taker
};

struct ClassSettings {
    std::string name;
    CodeChoice code = CodeChoice::Random;
    int classCode = 0;        // for CodeChoice::Class
    bool oneAttempt = true;   // one test per taker, else any number
    std::string returnLink;   // http(s) URL, "{id}" filled at the end; empty: none
    bool idFromLink = false;  // the link carries the taker's ID (&id=...)
    bool showScores = true;   // the taker sees the scores and gauges
};

struct ClassRecord {
    long long id = 0;
    long long teacher = 0;
    std::string token;  // 128 random bits, the class link's key
    ClassSettings settings;
    bool open = true;
    std::string folder;  // relative to the working folder (file store); empty in PostgreSQL
    Clock::time_point created;
};

class AccountStore {
public:
    virtual ~AccountStore() = default;

    // False when the name is taken.
    virtual bool addTeacher(const std::string& name, const std::string& passwordHash) = 0;
    virtual std::optional<TeacherAccount> teacher(const std::string& name) = 0;
    virtual std::vector<std::string> teacherNames() = 0;
    // Removes the teacher and their sessions; their classes are closed and
    // kept without a teacher (their results stay, and --class still finds
    // them). False when there is no such teacher.
    virtual bool removeTeacher(const std::string& name) = 0;
    // Sets a new hash and ends every session of the teacher. False when there is no such teacher.
    virtual bool setPassword(const std::string& name, const std::string& passwordHash) = 0;

    virtual void addSession(const std::string& hash, long long teacher, Clock::time_point now) = 0;
    // The session's teacher while it has been used within idle; an expired
    // session is removed. Marks it used (at most once a minute, so that
    // reading the class page is no stream of writes).
    virtual std::optional<SignedIn> session(const std::string& hash, Clock::time_point now,
                                            std::chrono::seconds idle) = 0;
    virtual void endSession(const std::string& hash) = 0;

    // A new class; throws std::logic_error when the teacher has a class of that name.
    virtual ClassRecord addClass(long long teacher, const ClassSettings& settings, const std::string& token,
                                 const std::string& folder, Clock::time_point now) = 0;
    virtual std::vector<ClassRecord> classes(long long teacher) = 0;
    virtual std::optional<ClassRecord> classById(long long id) = 0;
    virtual std::optional<ClassRecord> classByToken(const std::string& token) = 0;
    // Every class of that name, of any teacher (for the command line's --class).
    virtual std::vector<ClassRecord> classesNamed(const std::string& name) = 0;
    virtual void setOpen(long long id, bool open) = 0;

    // One more test for the taker in the class; returns the extra attempts they now have.
    virtual int allowAnother(long long classId, const std::string& takerKey) = 0;
    virtual int extraAttempts(long long classId, const std::string& takerKey) = 0;
};

const char* codeChoiceName(CodeChoice choice) noexcept;
std::optional<CodeChoice> codeChoiceOf(std::string_view name) noexcept;

}  // namespace qvox::server
