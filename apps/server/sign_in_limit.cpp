#include "server/sign_in_limit.h"

namespace qvox::server {

long long SignInLimit::waitFor(std::deque<Clock::time_point>& times, Clock::time_point now) {
    while (!times.empty() && now - times.front() >= kWindow) times.pop_front();
    if (static_cast<int>(times.size()) < kFailures) return 0;
    const auto left = kWindow - (now - times.front());
    return std::max<long long>(1, std::chrono::ceil<std::chrono::seconds>(left).count());
}

long long SignInLimit::waitSeconds(const std::string& name, const std::string& address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    prune(now);
    long long wait = 0;
    if (auto it = byName_.find(name); it != byName_.end()) wait = std::max(wait, waitFor(it->second, now));
    if (auto it = byAddress_.find(address); it != byAddress_.end()) wait = std::max(wait, waitFor(it->second, now));
    return wait;
}

void SignInLimit::failed(const std::string& name, const std::string& address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    for (auto* times : {&byName_[name], &byAddress_[address]}) {
        times->push_back(now);
        // More than the limit tells nothing more; the list stays short.
        while (static_cast<int>(times->size()) > kFailures) times->pop_front();
    }
}

void SignInLimit::prune(Clock::time_point now) {
    // Names and addresses whose failures are all old are forgotten, so that
    // guessed names cannot grow the maps without end.
    if (now - lastPrune_ < std::chrono::minutes(1)) return;
    lastPrune_ = now;
    for (auto* map : {&byName_, &byAddress_}) {
        for (auto it = map->begin(); it != map->end();) {
            if (it->second.empty() || now - it->second.back() >= kWindow) it = map->erase(it);
            else ++it;
        }
    }
}

}  // namespace qvox::server
