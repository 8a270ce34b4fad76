/*
 * Decides whether a request may go on: its Host must normalize, through hostOf, to one of the
 * names given at construction, and API requests are also held to their Origin and body type.
 * serverHostNames lists the names a listening address implies, which the constructor normalizes
 * with the same hostOf. RateLimit keeps a token bucket per address behind one mutex.
 */
#include "server/request_policy.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "server/routes.h"

namespace qvox::server {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool isJson(std::string_view contentType) {
    // Parameters after ';' are dropped and the type is compared without case, so
    // "Application/JSON; charset=utf-8" passes while "application/json-seq" does not.
    const std::string type = lower(contentType.substr(0, contentType.find(';')));
    const std::size_t start = type.find_first_not_of(" \t");
    const std::size_t end = type.find_last_not_of(" \t");
    return start != std::string::npos && type.substr(start, end - start + 1) == "application/json";
}

}  // namespace

RequestPolicy::RequestPolicy(std::vector<std::string> hosts) {
    for (const std::string& host : hosts) {
        const std::string name = hostOf(host);
        // Each name goes through the same normalization as a Host header, so "Example.COM." is
        // kept as "example.com"; malformed names are dropped and duplicates are kept once.
        if (!name.empty() && std::find(hosts_.begin(), hosts_.end(), name) == hosts_.end()) hosts_.push_back(name);
    }
}

std::string RequestPolicy::hostOf(std::string_view authority) {
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) return {};
        const std::string_view rest = host.substr(close + 1);
        // After ']' only an empty tail, or ':' followed by digits alone, may follow: "[::1]:8080"
        // gives "::1", while "[::1]x" gives nothing.
        if (!rest.empty() && (rest.front() != ':' || rest.find_first_not_of("0123456789", 1) != std::string_view::npos))
            return {};
        host = host.substr(1, close - 1);
    } else if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
        // One colon: a port. More: an IPv6 address without brackets, as
        // --listen may give it (never valid in a Host header, but harmless here).
        if (host.find(':', colon + 1) == std::string_view::npos) {
            if (host.substr(colon + 1).find_first_not_of("0123456789") != std::string_view::npos) return {};
            host = host.substr(0, colon);
        }
    }
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    // A host holding a blank, '/', '@', '?', '#' or a backslash comes back empty, and known()
    // never matches an empty host.
    if (host.empty() || host.find_first_of(" \t\r\n/@?#\\") != std::string_view::npos) return {};
    return lower(host);
}

bool RequestPolicy::known(std::string_view host) const {
    return !host.empty() && std::find(hosts_.begin(), hosts_.end(), host) != hosts_.end();
}

std::optional<ApiResponse> RequestPolicy::check(const Request& request, bool api, bool http11) const {
    const auto host = request.header("host");
    // Host is checked before the api flag, so files get the same test; only a request that did not
    // say HTTP/1.1 may omit it.
    if (!host) {
        if (http11) return errorReply(400, "the request has no Host header");
    } else if (!known(hostOf(*host))) {
        return errorReply(421, "this server does not answer to that host name");
    }
    if (!api) return std::nullopt;
    if (const auto origin = request.header("origin")) {
        // "scheme://authority", nothing after; "null" (a sandboxed frame, a
        // file) is nobody's.
        const std::size_t scheme = origin->find("://");
        // Only an http or https scheme counts; "null" has no "://" and so is refused like other
        // sites. The authority after "://" is taken whole, so an origin with a path holds '/' and
        // is refused too.
        const bool http = scheme != std::string_view::npos &&
                          (lower(origin->substr(0, scheme)) == "http" || lower(origin->substr(0, scheme)) == "https");
        if (!http || !known(hostOf(origin->substr(scheme + 3))))
            return errorReply(403, "requests from other sites are refused");
    }
    // An empty body needs no Content-Type, so a plain GET or an empty POST passes.
    if (!request.body.empty() && !isJson(request.header("content-type").value_or("")))
        return errorReply(415, "the body must be sent as Content-Type: application/json");
    return std::nullopt;
}

std::vector<std::string> serverHostNames(const std::string& address, const std::vector<std::string>& publicNames) {
    std::vector<std::string> names{address};
    const bool wildcard = address == "0.0.0.0" || address == "::" || address == "[::]";
    const bool loopback = address.rfind("127.", 0) == 0 || address == "::1" || address == "[::1]";
    if (wildcard || loopback) names.push_back("localhost");
    if (wildcard) {
        ifaddrs* list = nullptr;
        if (::getifaddrs(&list) == 0) {
            for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
                if (!entry->ifa_addr) continue;
                // Families other than IPv4 and IPv6 leave the buffer empty and are skipped below.
                char text[INET6_ADDRSTRLEN] = {};
                if (entry->ifa_addr->sa_family == AF_INET)
                    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text,
                                sizeof text);
                else if (entry->ifa_addr->sa_family == AF_INET6)
                    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr, text,
                                sizeof text);
                if (*text) names.emplace_back(text);
            }
            ::freeifaddrs(list);
        }
        char host[HOST_NAME_MAX + 1] = {};
        // One byte is kept back from gethostname so the zeroed buffer stays terminated even when
        // the name is cut.
        if (::gethostname(host, sizeof host - 1) == 0 && *host) {
            names.emplace_back(host);
            names.push_back(std::string(host) + ".local");  // as mDNS names it on a school LAN
        }
    }
    names.insert(names.end(), publicNames.begin(), publicNames.end());
    return names;
}

RateLimit::RateLimit(double perMinute, double burst) : perSecond_(perMinute / 60.0), burst_(burst) {}

bool RateLimit::allow(const std::string& address, std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(mutex_);
    // Full buckets say nothing: dropped now and then, so that a stream of
    // addresses cannot grow the map without end.
    if (++sinceSweep_ >= 4096) {
        sinceSweep_ = 0;
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            const double seconds = std::chrono::duration<double>(now - it->second.at).count();
            // A bucket that would be full by now is dropped: a fresh one starts full, so the
            // caller sees no difference. The sweep runs once per 4096 calls, under the same lock.
            if (it->second.tokens + seconds * perSecond_ >= burst_) it = buckets_.erase(it);
            else ++it;
        }
    }
    // A new address starts with burst tokens. With perMinute 30 and burst 10, ten calls at once
    // pass and the eleventh fails; the bucket then gains 0.5 tokens a second, so one more passes
    // two seconds later.
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
    Bucket& bucket = it->second;
    if (!fresh) {
        const double seconds = std::chrono::duration<double>(now - bucket.at).count();
        // The refill is capped at burst, so a long quiet spell never saves up more than burst
        // calls.
        bucket.tokens = std::min(burst_, bucket.tokens + seconds * perSecond_);
        bucket.at = now;
    }
    if (bucket.tokens < 1.0) return false;
    bucket.tokens -= 1.0;
    return true;
}

}  // namespace qvox::server
