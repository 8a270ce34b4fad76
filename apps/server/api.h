// The JSON API, apart from HTTP: a method, a path and a body in, a status and
// a JSON body out. It keeps nothing between calls; every call loads the test
// from the store and replays it (see replay.h).
//
//   POST /api/tests                  {"identity": "...", "code": 1234}
//   GET  /api/tests/TOKEN            where the test stands
//   POST /api/tests/TOKEN/sets/N     {"answers": "yynyny", "rt_ms": [...]}
//
// docs/api.md describes the bodies and statuses.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "server/store.h"
#include "server/word_file_cache.h"

namespace qvox::server {

struct ApiResponse {
    unsigned status = 200;
    std::string body;   // JSON
    std::string allow;  // for 405: the methods the path takes
};

// 32 lower-case hex digits: 128 bits from the operating system's random source.
std::string randomToken();

// Whether text has the shape of a token; anything else is not looked up.
bool isTokenShape(std::string_view text) noexcept;

class Api {
public:
    Api(Store& store, std::string wordFile, std::function<std::string()> newToken = randomToken);

    // Whether the path belongs to the API (everything under /api/).
    static bool owns(std::string_view path) noexcept;

    ApiResponse handle(std::string_view method, std::string_view path, std::string_view body);

private:
    ApiResponse create(std::string_view body);
    ApiResponse show(const std::string& token);
    ApiResponse answer(const std::string& token, int set, std::string_view body);

    Store& store_;
    WordFileCache words_;
    std::function<std::string()> newToken_;
};

}  // namespace qvox::server
