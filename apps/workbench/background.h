// The workbench's one way to run work off the window's thread:
//
//   job_.start(this, [path](BackgroundJob::Worker& worker) {
//       Result r = readAll(path, worker);          // looks at worker.cancelled()
//       worker.post([r](QObject* self) { ... });   // on the window's thread
//   });
//   job_.cancel();   // never waits
//
// The work runs on a thread of its own and gets only what it captured (a
// copy, or something shared and immutable), never the object that started
// it. What it posts runs on the context's thread, unless the job was
// cancelled (or started again) first, so a posted call may use its context
// freely. cancel() never waits for the worker: one that hangs in a system
// call (a read on a lost network share) ends by itself, unseen, holding
// only what it captured. The job must not outlive its context (keep it as a
// member of the context); its destructor cancels.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace qvox::workbench {

class BackgroundJob {
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::atomic<bool> cancelled{false};
        std::atomic<bool> finished{false};
        bool woken = false;
        QObject* context = nullptr;  // null once cancelled
    };

public:
    // What the work sees of its job.
    class Worker {
    public:
        explicit Worker(std::shared_ptr<State> state) : state_(std::move(state)) {}
        bool cancelled() const noexcept { return state_->cancelled.load(std::memory_order_relaxed); }
        // Runs call(context) on the context's thread, unless the job is
        // cancelled before it gets there. False if it is already.
        bool post(std::function<void(QObject* context)> call) {
            const std::lock_guard lock(state_->mutex);
            if (state_->cancelled) return false;
            QObject* const context = state_->context;
            QMetaObject::invokeMethod(
                context,
                [state = state_, context, call = std::move(call)] {
                    if (!state->cancelled) call(context);
                },
                Qt::QueuedConnection);
            return true;
        }
        // Sleeps until the time has passed, the job is woken (wake()) or
        // cancelled. Returns false once cancelled.
        bool waitFor(std::chrono::milliseconds time) {
            std::unique_lock lock(state_->mutex);
            state_->wake.wait_for(lock, time, [this] { return state_->woken || state_->cancelled.load(); });
            state_->woken = false;
            return !state_->cancelled;
        }

    private:
        std::shared_ptr<State> state_;
    };

    BackgroundJob() = default;
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;
    ~BackgroundJob() { cancel(); }

    // Cancels the job running, if any, and starts work(Worker&).
    template <class Work>
    void start(QObject* context, Work work) {
        cancel();
        state_ = std::make_shared<State>();
        state_->context = context;
        std::thread([state = state_, work = std::move(work)]() mutable {
            Worker worker(state);
            work(worker);
            state->finished = true;
        }).detach();
    }

    // Asks the work to stop and drops whatever it has posted or will post;
    // returns at once.
    void cancel() noexcept {
        if (!state_) return;
        {
            const std::lock_guard lock(state_->mutex);
            state_->cancelled = true;
            state_->context = nullptr;
        }
        state_->wake.notify_all();
        state_.reset();
    }

    // Ends a worker's waitFor early.
    void wake() {
        if (!state_) return;
        {
            const std::lock_guard lock(state_->mutex);
            state_->woken = true;
        }
        state_->wake.notify_all();
    }

    // Started and neither cancelled nor through its work.
    bool running() const noexcept { return state_ && !state_->finished; }

private:
    std::shared_ptr<State> state_;
};

}  // namespace qvox::workbench
