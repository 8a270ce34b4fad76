// Finished tests whose save did not complete (a crash between the last
// answer and the save, a results file that failed) are saved by the server on
// its own: once at start, then every few seconds, exactly once each (the
// store's finish keeps that promise). So no request has to, and a GET only reads.
// The same rounds fill in, a batch at a time, the summaries of tests saved
// before summaries were kept.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "server/store.h"
#include "server/word_file_cache.h"

namespace qvox::server {

// Saves every unfinished save now; returns how many are still not saved.
// Each failure is reported through report (for the server's log). Stops
// early once *stop is true.
int retryUnfinishedSaves(Store& store, WordFileCache& words, const std::function<void(const std::string&)>& report,
                         const std::atomic<bool>* stop = nullptr);

// Gives up to limit tests saved before summaries were kept their summary,
// replayed from their sets; returns how many it looked at. Throws what the
// store or the replay throws.
int fillSummaries(Store& store, WordFileCache& words, int limit);

class SaveRetry {
public:
    // housekeeping, when given, runs after each round on the same thread.
    SaveRetry(Store& store, std::string wordFile, std::chrono::milliseconds interval,
              std::function<void(const std::string&)> report, std::function<void()> housekeeping = {});
    ~SaveRetry();  // stops and joins
    SaveRetry(const SaveRetry&) = delete;
    SaveRetry& operator=(const SaveRetry&) = delete;

private:
    void run();

    Store& store_;
    WordFileCache words_;
    std::chrono::milliseconds interval_;
    std::function<void(const std::string&)> report_;
    std::function<void()> housekeeping_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> stopping_{false};
    bool summariesDone_ = false;  // none left, or one that cannot be filled: not looked for again
    std::thread thread_;
};

}  // namespace qvox::server
