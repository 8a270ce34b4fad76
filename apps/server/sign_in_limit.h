// Sign-in failures counted per user name and per address: after 5 within 15
// minutes for either, sign-in is refused (429 with Retry-After) until the
// oldest of them is 15 minutes old, even with the right password, so that a
// password cannot be guessed faster than that. Kept in memory: a restart
// forgets them, and each server process counts its own.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace qvox::server {

class SignInLimit {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kFailures = 5;
    static constexpr std::chrono::minutes kWindow{15};

    // Seconds to wait before trying again, or 0 when a try may go ahead.
    long long waitSeconds(const std::string& name, const std::string& address, Clock::time_point now);
    void failed(const std::string& name, const std::string& address, Clock::time_point now);

private:
    long long waitFor(std::deque<Clock::time_point>& times, Clock::time_point now);
    void prune(Clock::time_point now);

    std::mutex mutex_;
    std::map<std::string, std::deque<Clock::time_point>> byName_;
    std::map<std::string, std::deque<Clock::time_point>> byAddress_;
    Clock::time_point lastPrune_{};
};

}  // namespace qvox::server
