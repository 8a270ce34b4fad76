#include "results/fast/response_relay.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qvox::results::fast {
namespace {

constexpr std::size_t kBatchRows = 8192;
constexpr std::size_t kBatchesWaiting = 4;
// Those waiting, the one being filled and the one being counted.
constexpr std::size_t kBatches = kBatchesWaiting + 2;

// The texts of a row, text t having the bit 1 << t of ItemResponse::changedTexts.
constexpr std::size_t kTexts = 6;
std::string ItemResponse::*const kTextMembers[kTexts] = {&ItemResponse::finishedUtc, &ItemResponse::identity,
                                                         &ItemResponse::wordList,    &ItemResponse::set,
                                                         &ItemResponse::word,        &ItemResponse::level};
static_assert(kTextFinished == 1 << 0 && kTextIdentity == 1 << 1 && kTextWordList == 1 << 2 && kTextSet == 1 << 3 &&
              kTextWord == 1 << 4 && kTextLevel == 1 << 5);

struct Batch {
    struct Row {
        std::int64_t line = 0;
        std::int32_t code = 0;
        std::int32_t position = 0;
        bool yes = false;
        bool timed = false;
        double rtMs = 0;
        std::array<std::uint32_t, kTexts> at{};  // where each text starts in text
        std::array<std::uint32_t, kTexts> size{};
        unsigned changed = 0;  // as ItemResponse::changedTexts
    };
    std::string text;
    std::vector<Row> rows;

    std::string_view textOf(const Row& row, std::size_t t) const { return {text.data() + row.at[t], row.size[t]}; }

    void add(const ItemResponse& r) {
        Row& row = rows.emplace_back();
        row.line = r.line;
        row.code = r.code;
        row.position = r.position;
        row.yes = r.yes;
        row.timed = r.rtMs.has_value();
        row.rtMs = r.rtMs.value_or(0);
        // A batch's first row carries all its texts.
        const Row* before = rows.size() > 1 ? &rows[rows.size() - 2] : nullptr;
        for (std::size_t t = 0; t < kTexts; ++t) {
            const std::string& value = r.*kTextMembers[t];
            if (before && !(r.changedTexts & (1u << t))) {
                row.at[t] = before->at[t];
                row.size[t] = before->size[t];
                continue;
            }
            row.at[t] = static_cast<std::uint32_t>(text.size());
            row.size[t] = static_cast<std::uint32_t>(value.size());
            row.changed |= 1u << t;
            text.append(value);
        }
    }

    // The texts' places are 32 bits: a batch ends long before its texts
    // reach 4 GB, a row's being at most a CSV row's limit.
    bool full() const noexcept { return rows.size() >= kBatchRows || text.size() >= (1u << 30); }

    void clear() {
        text.clear();
        rows.clear();
    }
};

struct Cancelled {};

class Relay {
public:
    Relay() { filling_.rows.reserve(kBatchRows); }

    void push(const ItemResponse& r) {
        filling_.add(r);
        if (filling_.full()) handOver();
    }

    // The reading is done (or failed with failure): the last rows go over.
    void close(std::exception_ptr failure) {
        std::unique_lock lock(mutex_);
        if (!cancelled_ && !filling_.rows.empty()) waiting_.push_back(std::move(filling_));
        failure_ = failure;
        closed_ = true;
        changed_.notify_all();
    }

    void cancel() {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
        changed_.notify_all();
    }

    // Gives each row to consume; returns when the reading is closed and every row is counted.
    void drain(const ResponseHandler& consume) {
        ItemResponse r;
        Batch batch;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                if (!batch.rows.empty() || batch.text.capacity() != 0) {
                    batch.clear();
                    spare_.push_back(std::move(batch));
                    changed_.notify_all();
                }
                changed_.wait(lock, [this] { return closed_ || !waiting_.empty(); });
                if (waiting_.empty()) return;
                batch = std::move(waiting_.front());
                waiting_.pop_front();
                changed_.notify_all();
            }
            for (const Batch::Row& row : batch.rows) {
                r.line = row.line;
                r.code = row.code;
                r.position = row.position;
                r.yes = row.yes;
                r.rtMs = row.timed ? std::optional<double>(row.rtMs) : std::nullopt;
                for (std::size_t t = 0; t < kTexts; ++t)
                    if (row.changed & (1u << t)) (r.*kTextMembers[t]).assign(batch.textOf(row, t));
                r.changedTexts = row.changed;
                consume(r);
            }
        }
    }

    void rethrow() const {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    // The batches are a pool of a fixed number, each keeping its memory:
    // fresh ones cost a page fault every 4 kB.
    void handOver() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] {
            return cancelled_ || (waiting_.size() < kBatchesWaiting && (!spare_.empty() || made_ < kBatches));
        });
        if (cancelled_) throw Cancelled{};
        waiting_.push_back(std::move(filling_));
        if (!spare_.empty()) {
            filling_ = std::move(spare_.back());
            spare_.pop_back();
        } else {
            filling_ = Batch();
            filling_.rows.reserve(kBatchRows);
            ++made_;
        }
        changed_.notify_all();
    }

    Batch filling_;  // the reading thread's own
    std::size_t made_ = 1;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> waiting_;
    std::vector<Batch> spare_;
    bool closed_ = false;
    bool cancelled_ = false;
    std::exception_ptr failure_;
};

}  // namespace

void relayResponses(const std::function<void(const ResponseHandler& push)>& read, const ResponseHandler& consume) {
    Relay relay;
    std::thread reader([&relay, &read] {
        std::exception_ptr failure;
        try {
            read([&relay](const ItemResponse& r) { relay.push(r); });
        } catch (const Cancelled&) {
        } catch (...) {
            failure = std::current_exception();
        }
        relay.close(failure);
    });
    try {
        relay.drain(consume);
    } catch (...) {
        relay.cancel();
        reader.join();
        throw;
    }
    reader.join();
    relay.rethrow();
}

}  // namespace qvox::results::fast
