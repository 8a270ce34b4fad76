#include "server/save_retry.h"

#include <exception>

#include "server/replay.h"

namespace qvox::server {
namespace {

// A round's batch: the store's lock is taken once per test, so requests go
// on between them.
constexpr int kSummariesPerRound = 200;

}  // namespace

int retryUnfinishedSaves(Store& store, WordFileCache& words, const std::function<void(const std::string&)>& report,
                         const std::atomic<bool>* stop) {
    int left = 0;
    for (const std::string& token : store.unfinishedSaves()) {
        if (stop && *stop) break;
        const auto test = store.loadTest(token);
        if (!test) continue;
        const SaveOutcome outcome = store.finish(token, replay(words, *test).saved);
        if (!outcome.saved) {
            ++left;
            report("test not saved yet: " + outcome.reason);
        }
    }
    return left;
}

int fillSummaries(Store& store, WordFileCache& words, int limit) {
    const std::vector<std::string> tokens = store.testsWithoutSummary(limit);
    for (const std::string& token : tokens) {
        const auto test = store.loadTest(token);
        if (!test || test->sets.size() != static_cast<std::size_t>(kSetsPerTest)) continue;
        store.keepSummary(token, replay(words, *test).saved.summary);
    }
    return static_cast<int>(tokens.size());
}

SaveRetry::SaveRetry(Store& store, std::string wordFile, std::chrono::milliseconds interval,
                     std::function<void(const std::string&)> report, std::function<void()> housekeeping)
    : store_(store),
      words_(std::move(wordFile)),
      interval_(interval),
      report_(std::move(report)),
      housekeeping_(std::move(housekeeping)) {
    words_.setArchive([this](const std::string& id) { return store_.wordListText(id); });
    thread_ = std::thread([this] { run(); });
}

SaveRetry::~SaveRetry() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SaveRetry::run() {
    // The first round at once (the server already listens), reported.
    try {
        retryUnfinishedSaves(store_, words_, report_, &stopping_);
    } catch (const std::exception& failure) {
        report_(std::string("saving finished tests: ") + failure.what());
    }
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, interval_, [this] { return stopping_.load(); })) {
        lock.unlock();
        try {
            // A file that keeps failing would fill the log every few seconds;
            // the start reported it, and each taker's page shows it.
            retryUnfinishedSaves(store_, words_, [](const std::string&) {}, &stopping_);
        } catch (const std::exception& failure) {
            // The store is away for now: the next round tries again.
            report_(std::string("saving finished tests: ") + failure.what());
        }
        if (!summariesDone_) {
            try {
                summariesDone_ = fillSummaries(store_, words_, kSummariesPerRound) < kSummariesPerRound;
            } catch (const StoreUnavailable&) {
                // Away for now: the next round goes on.
            } catch (const std::exception& failure) {
                // A test that cannot be replayed keeps its sets and is
                // replayed by the list instead; the rest wait for the next start.
                report_(std::string("summaries of tests saved before: ") + failure.what());
                summariesDone_ = true;
            }
        }
        if (housekeeping_) {
            try {
                housekeeping_();
            } catch (const std::exception& failure) {
                report_(std::string("housekeeping: ") + failure.what());
            }
        }
        lock.lock();
    }
}

}  // namespace qvox::server
