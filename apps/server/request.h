// One HTTP request as the API sees it, and the answer it gives, apart from
// Beast: the HTTP layer fills a Request from the wire and writes a Response
// back. A request carries what tells callers apart (headers, cookies, the
// peer's address), so that routes can ask who is calling.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvox::server {

struct Request {
    std::string method;  // "GET", "POST", ...
    std::string target;  // as sent: path and query
    std::string path;    // the target before '?'
    std::string query;   // after '?', still encoded
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in the order sent
    std::string body;
    std::string peer;  // the peer's IP address, as text

    // The first header of that name (lower case), or nothing.
    std::optional<std::string_view> header(std::string_view name) const;
    // A cookie's value from the Cookie headers, or nothing.
    std::optional<std::string> cookie(std::string_view name) const;
    // A query parameter, percent-decoded, or nothing.
    std::optional<std::string> queryValue(std::string_view name) const;

    // A request made in code (tests, the command line): method, target and body.
    static Request make(std::string method, std::string target, std::string body = {});
};

// A body made while it is sent (a download computed from a class's results):
// the HTTP layer asks for it piece by piece, on a worker thread, each piece
// only once the one before has gone out, so that memory stays flat however
// long the body is. next() may block (it reads a pipe or the database).
class BodySource {
public:
    virtual ~BodySource() = default;
    // Appends the next bytes to piece; false once there are no more (piece may
    // still hold the last ones). Throws when the body cannot be completed: a
    // client that has had part of it must not take it for the whole.
    virtual bool next(std::string& piece) = 0;
};

struct ApiResponse {
    unsigned status = 200;
    std::string body;  // JSON unless contentType says otherwise
    std::string allow;  // for 405: the methods the path takes
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;  // more headers (Set-Cookie, Retry-After, ...)
    // A file sent as the body instead, read as it is sent, so that a large
    // one never sits in memory (a class's results files).
    std::string bodyFile;
    // Or a body made as it is sent.
    std::shared_ptr<BodySource> bodySource;

    ApiResponse& with(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
};

// %XX and '+' decoded; nothing for a malformed escape.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace);

}  // namespace qvox::server
