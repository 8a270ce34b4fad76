// The API's routes as one table: method, path pattern, who may call, handler.
// A pattern is a path whose segments are either literal or "{name}", which
// matches any one non-empty segment and is handed to the handler in order.
// The table answers what no handler should have to: 404 for a path no route
// has, 405 with Allow for a method the path does not take, 401 for a
// teacher's route without a live session. HEAD is served by GET's handler
// (the HTTP layer drops the body).
//
// Checks every request must pass before any handler runs (the origin of a
// state-changing request, say) are guards, run in the order added.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/request.h"

namespace qvox::server {

enum class Access {
    Anyone,   // takers and the public
    Teacher,  // a signed-in teacher's session
};

// The teacher behind a request's session cookie.
struct SignedIn {
    long long teacher = 0;
    std::string name;
    std::string sessionHash;  // the stored hash of the session's cookie
};

struct RouteCall {
    const Request& request;
    std::vector<std::string> params;  // the "{name}" segments, in order
    std::optional<SignedIn> teacher;  // set for Access::Teacher routes
};

using Handler = std::function<ApiResponse(const RouteCall&)>;

struct Route {
    std::string method;
    std::string pattern;
    Access access = Access::Anyone;
    Handler handler;
};

class Routes {
public:
    // Who is signed in for a request: the session behind its cookie, or nothing.
    using Authenticate = std::function<std::optional<SignedIn>(const Request&)>;
    // A check of a request a route matched: an answer refuses it, nothing lets it pass.
    using Guard = std::function<std::optional<ApiResponse>(const Request&, const Route&)>;

    void add(Route route);
    void setAuthenticate(Authenticate authenticate) { authenticate_ = std::move(authenticate); }
    void addGuard(Guard guard) { guards_.push_back(std::move(guard)); }

    ApiResponse dispatch(const Request& request) const;

    const std::vector<Route>& table() const noexcept { return routes_; }

    // The pattern's "{name}" segments matched against path; nothing when it does not match.
    static std::optional<std::vector<std::string>> match(std::string_view pattern, std::string_view path);

private:
    std::vector<Route> routes_;
    // Each route's pattern cut into its segments once, not on every request.
    std::vector<std::vector<std::string>> patterns_;
    Authenticate authenticate_;
    std::vector<Guard> guards_;
};

// {"error": text} with the status.
ApiResponse errorReply(unsigned status, const std::string& text);

}  // namespace qvox::server
