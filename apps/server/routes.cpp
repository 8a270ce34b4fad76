/*
 * Matches a request's path against each route's pattern, segment by segment, and hands it to the
 * first route that fits both path and method. Before that handler runs, the guards check the
 * request and, for a teacher's route, the session is checked. Patterns are cut into segments once
 * by add, so dispatch cuts only the request's path. routes_ and patterns_ are kept parallel by
 * index.
 */
#include "server/routes.h"

#include <nlohmann/json.hpp>

namespace qvox::server {
namespace {

// A path that does not start with '/' gives no segments at all, and no pattern matches that. Every
// slash ends a segment, so "/a//b/" gives "a", "", "b", "" and a trailing slash makes the count
// differ from "/a/b".
std::vector<std::string_view> segments(std::string_view path) {
    std::vector<std::string_view> out;
    if (path.empty() || path.front() != '/') return out;
    path.remove_prefix(1);
    while (true) {
        const std::size_t slash = path.find('/');
        out.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return out;
}

bool isParam(std::string_view segment) {
    return segment.size() >= 2 && segment.front() == '{' && segment.back() == '}';
}

template <typename Segment>
std::optional<std::vector<std::string>> matchSegments(const std::vector<Segment>& want,
                                                      const std::vector<std::string_view>& have) {
    // Counts must agree exactly. An empty list, from a path without its leading slash, never
    // matches, not even an empty pattern.
    if (want.size() != have.size() || have.empty()) return std::nullopt;
    std::vector<std::string> params;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (isParam(want[i])) {
            // A parameter needs a non-empty segment, so "/classes//x" does not fill "{id}" with
            // nothing.
            if (have[i].empty()) return std::nullopt;
            params.emplace_back(have[i]);
        } else if (want[i] != have[i]) {
            return std::nullopt;
        }
    }
    return params;
}

}  // namespace

ApiResponse errorReply(unsigned status, const std::string& text) {
    ApiResponse response;
    response.status = status;
    response.body = nlohmann::json{{"error", text}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return response;
}

std::optional<std::vector<std::string>> Routes::match(std::string_view pattern, std::string_view path) {
    return matchSegments(segments(pattern), segments(path));
}

void Routes::add(Route route) {
    std::vector<std::string> pattern;
    for (const std::string_view segment : segments(route.pattern)) pattern.emplace_back(segment);
    patterns_.push_back(std::move(pattern));
    routes_.push_back(std::move(route));
}

ApiResponse Routes::dispatch(const Request& request) const {
    // HEAD looks up GET's routes. The Allow text below lists HEAD next to GET for the same reason.
    const std::string_view method = request.method == "HEAD" ? "GET" : std::string_view(request.method);
    std::string allow;
    const auto path = segments(request.path);
    for (std::size_t r = 0; r < routes_.size(); ++r) {
        const Route& route = routes_[r];
        auto params = matchSegments(patterns_[r], path);
        if (!params) continue;
        // The path fits but the method does not: its method is collected for a 405, and the search
        // goes on because a later route may take this method. The substring check keeps "GET,
        // HEAD" from appearing twice when several GET routes share a path.
        if (route.method != method) {
            const std::string methods = route.method == "GET" ? "GET, HEAD" : route.method;
            if (allow.find(methods) == std::string::npos) allow += (allow.empty() ? "" : ", ") + methods;
            continue;
        }
        // Guards run only for a route that matched both path and method, before the session is
        // looked up, in the order added. The first refusal is the answer.
        for (const Guard& guard : guards_)
            if (auto refusal = guard(request, route)) return *refusal;
        RouteCall call{request, std::move(*params), std::nullopt};
        if (route.access == Access::Teacher) {
            // With no authenticate_ set, every Teacher route answers 401.
            if (authenticate_) call.teacher = authenticate_(request);
            if (!call.teacher) return errorReply(401, "not signed in");
        }
        return route.handler(call);
    }
    // 405 only when some route took the path under another method. A path no route takes is a 404.
    if (!allow.empty()) {
        ApiResponse response = errorReply(405, "method not allowed");
        response.allow = allow;
        return response;
    }
    return errorReply(404, "not found");
}

}  // namespace qvox::server
