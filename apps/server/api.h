// The JSON API, apart from HTTP: a Request in, a status and a JSON body out,
// through one table of routes (routes.h). It keeps nothing between calls;
// every call loads the test from the store and replays it (see replay.h).
// GET and HEAD only read: a save that failed or was cut short is completed
// by the server's own retry (save_retry.h), never by a look-up.
//
//   POST /api/tests                  {"identity": "...", "code": 1234}
//   GET  /api/tests/TOKEN            where the test stands
//   POST /api/tests/TOKEN/sets/N     {"answers": "yynyny", "rt_ms": [...]}
//
// docs/api.md describes the bodies and statuses.
#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "server/account_store.h"
#include "server/replay.h"
#include "server/request.h"
#include "server/routes.h"
#include "server/store.h"
#include "server/word_file_cache.h"

namespace qvox::server {

// 32 lower-case hex digits: 128 bits from the operating system's random source.
std::string randomToken();

// Whether text has the shape of a token; anything else is not looked up.
bool isTokenShape(std::string_view text) noexcept;

class Api {
public:
    Api(Store& store, std::string wordFile, std::function<std::string()> newToken = randomToken);

    // Whether the path belongs to the API (everything under /api/).
    static bool owns(std::string_view path) noexcept;
    // Whether answering may save a finished test, and so wait on a file's or
    // the database's lock (the last set).
    static bool maySave(std::string_view method, std::string_view path) noexcept;

    // Whether a request may be tried on the connection's own I/O thread (see
    // no_wait.h): a set other than the last, on a store that waits on
    // nothing but this machine. Done again on a worker after a WouldWait, a
    // set is answered as the first time.
    bool answersInline(std::string_view method, std::string_view path) const noexcept;

    ApiResponse handle(const Request& request);
    // The same for a request made in code.
    ApiResponse handle(std::string_view method, std::string_view path, std::string_view body);

    // The table, for guards and the teachers' routes to join.
    Routes& routes() noexcept { return routes_; }

    // Classes: tests started from a class's link (POST /api/tests with
    // "class"), GET /api/join/TOKEN, and the return link at the end.
    void useClasses(AccountStore& accounts);

    // One entry per test of the class that changed after cursor (see
    // Store::classChanges), as GET /api/classes/ID/takers sends them; moves cursor.
    nlohmann::ordered_json classTakers(long long classId, long long& cursor);

    // A class's results file (or item log) from a store that keeps results
    // itself (PostgreSQL), byte for byte as a file store would have written
    // it, read a page at a time as it is sent.
    std::shared_ptr<BodySource> classFileSource(long long classId, bool itemLog);

private:
    ApiResponse create(std::string_view body, const std::string& token);
    ApiResponse show(const std::string& token);
    ApiResponse answer(const std::string& token, int set, std::string_view body);
    ApiResponse createInClass(const std::string& classToken, const nlohmann::ordered_json& body,
                              const std::string& token);
    ApiResponse start(const Request& request);
    ApiResponse startedAgain(const StoredTest& test);
    // The id of the word file's list now, kept in the store the first time.
    std::string currentWordList();
    ApiResponse join(const std::string& classToken);
    // The class's return link for a finished test, or empty.
    std::string returnUrl(const StoredTest& test);

    Store& store_;
    WordFileCache words_;
    ReplayCache replays_;  // the runs of tests in progress, between their sets
    std::function<std::string()> newToken_;
    Routes routes_;
    std::mutex archivedMutex_;
    std::set<std::string> archived_;  // word lists known to be in the store
    AccountStore* accounts_ = nullptr;
};

}  // namespace qvox::server
