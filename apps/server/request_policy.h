// Checks every request passes before it reaches a route or a file, against
// requests a browser makes on another site's behalf:
//
// - Host must name this server (the --listen address, the machine's own
//   addresses and names when it listens on all, and each --public-name), so
//   that a page whose name was rebound to this machine's address (DNS
//   rebinding) is refused; HTTP/1.1 without Host is refused.
// - A request with an Origin must come from this server's own; programs
//   that use the API send none and are not concerned.
// - A body sent to the API must say Content-Type: application/json, which
//   no plain HTML form can send without asking first.
//
// And a limit on new tests per address, so that one client cannot fill the
// disk, generous enough for a whole class behind one router.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/request.h"

namespace qvox::server {

class RequestPolicy {
public:
    // hosts: the names and addresses the server answers to (any case; IPv6
    // with or without brackets; no port).
    explicit RequestPolicy(std::vector<std::string> hosts);

    // The refusal for a request, or nothing when it may go on. api: the path
    // belongs to the API. http11: the request said HTTP/1.1.
    std::optional<ApiResponse> check(const Request& request, bool api, bool http11) const;

    // The host part of a Host header or of an Origin's authority, lower case,
    // without port, brackets or a final dot; empty when malformed.
    static std::string hostOf(std::string_view authority);

    const std::vector<std::string>& hosts() const noexcept { return hosts_; }

private:
    bool known(std::string_view host) const;
    std::vector<std::string> hosts_;
};

// The names a server listening on address answers to: the address, and
// "localhost" for a loopback one; for a wildcard (0.0.0.0, ::) every address
// of the machine and its host name too; then each public name.
std::vector<std::string> serverHostNames(const std::string& address, const std::vector<std::string>& publicNames);

// A token bucket per address: up to burst at once, refilled at perMinute.
class RateLimit {
public:
    RateLimit(double perMinute, double burst);
    // Whether one more is allowed for the address now (and counts it).
    bool allow(const std::string& address, std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point at;
    };
    double perSecond_;
    double burst_;
    std::mutex mutex_;
    std::map<std::string, Bucket> buckets_;
    std::size_t sinceSweep_ = 0;
};

}  // namespace qvox::server
