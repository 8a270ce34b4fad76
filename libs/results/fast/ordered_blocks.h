// The command line's one way of putting work on other threads: a fixed
// number of blocks go round between one thread that fills them, a few that
// work on them side by side, and the calling thread, which takes them back
// strictly in the order they were filled. So the output is what one thread
// would give, while the reading, the work and the output overlap.
//
//   runOrderedBlocks<Chunk>(8, 4,
//       [&](BlockFeed<Chunk>& feed) {                  // a thread of its own
//           for (;;) {
//               Chunk& chunk = feed.take();            // waits for a free block
//               if (!fill(chunk)) return;
//               feed.send();
//           }
//       },
//       [](Chunk& chunk) { ... },                      // the workers, any order
//       [&](Chunk& chunk) { ... });                    // this thread, in order
//
// With no workers (the overload without work) a block goes from the feed
// straight to the caller: a reader on one thread and its user on another.
//
// Memory stays bounded: there are never more than inFlight blocks, and each
// is made once and handed round again with what it holds (a buffer's
// capacity, a batch's rows), since fresh memory costs a page fault every
// 4 kB. What a block held the last time is the filler's to clear.
//
// Failures come out as they would from one thread: an exception of the
// filler, or of the work on a block, comes out of runOrderedBlocks after
// every block before it has reached the caller, and none after it does. An
// exception of the caller's function, or its returning false, stops the run
// at once. Either way every thread has ended before runOrderedBlocks returns
// or throws: the filler is stopped in its next take(), which throws a
// BlockFeed::Stopped that the filler must let pass.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace qvox::results::fast {

template <class Block>
class OrderedBlocks;

// The filler's side of a run.
template <class Block>
class BlockFeed {
public:
    struct Stopped {};

    // The block being filled: a free one, waiting while every block is in
    // flight, or the one taken before and not yet sent.
    Block& take() {
        if (!held_) held_ = run_.takeFree();
        return run_.block(*held_);
    }
    // Sends the block taken on, as the next in order.
    void send() {
        run_.send(*held_);
        held_.reset();
    }
    bool holding() const noexcept { return held_.has_value(); }

private:
    friend class OrderedBlocks<Block>;
    explicit BlockFeed(OrderedBlocks<Block>& run) : run_(run) {}

    OrderedBlocks<Block>& run_;
    std::optional<std::size_t> held_;
};

template <class Block>
class OrderedBlocks {
public:
    OrderedBlocks(std::size_t inFlight, unsigned workers) : slots_(std::max<std::size_t>(inFlight, 1)), workers_(workers) {
        free_.reserve(slots_.size());
        for (std::size_t i = slots_.size(); i-- > 0;) free_.push_back(i);
        byOrder_.resize(slots_.size());
    }

    template <class Produce, class Work, class Consume>
    void run(Produce& produce, Work& work, Consume& consume) {
        std::vector<std::thread> threads;
        // Every thread is stopped and joined however the caller leaves.
        struct Join {
            OrderedBlocks& run;
            std::vector<std::thread>& threads;
            ~Join() {
                run.stop();
                for (std::thread& t : threads) t.join();
            }
        } join{*this, threads};
        threads.reserve(workers_ + 1);
        threads.emplace_back([this, &produce] { fill(produce); });
        for (unsigned i = 0; i < workers_; ++i) threads.emplace_back([this, &work] { workOn(work); });
        deliver(consume);
    }

private:
    friend class BlockFeed<Block>;

    enum class State { Free, Held, Sent, Done };
    struct Slot {
        Block block{};
        State state = State::Free;
        std::exception_ptr failure;  // of the work on it
    };

    Block& block(std::size_t index) { return slots_[index].block; }

    std::size_t takeFree() {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [this] { return stop_ || !free_.empty(); });
        if (stop_) throw typename BlockFeed<Block>::Stopped{};
        const std::size_t index = free_.back();
        free_.pop_back();
        slots_[index].state = State::Held;
        slots_[index].failure = nullptr;
        return index;
    }

    void send(std::size_t index) {
        {
            const std::lock_guard lock(mutex_);
            byOrder_[sent_++ % slots_.size()] = index;
            slots_[index].state = workers_ ? State::Sent : State::Done;
        }
        (workers_ ? ready_ : done_).notify_one();
    }

    template <class Produce>
    void fill(Produce& produce) {
        BlockFeed<Block> feed(*this);
        std::exception_ptr failure;
        try {
            produce(feed);
        } catch (const typename BlockFeed<Block>::Stopped&) {
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            if (feed.held_) {
                slots_[*feed.held_].state = State::Free;
                free_.push_back(*feed.held_);
            }
            fillFailure_ = failure;
            filled_ = true;
        }
        ready_.notify_all();
        done_.notify_all();
    }

    template <class Work>
    void workOn(Work& work) {
        for (;;) {
            std::size_t index;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return stop_ || worked_ < sent_ || filled_; });
                if (stop_ || worked_ == sent_) return;
                index = byOrder_[worked_++ % slots_.size()];
            }
            Slot& slot = slots_[index];
            try {
                work(slot.block);
            } catch (...) {
                slot.failure = std::current_exception();
            }
            {
                const std::lock_guard lock(mutex_);
                slot.state = State::Done;
            }
            done_.notify_all();
        }
    }

    template <class Consume>
    void deliver(Consume& consume) {
        for (;;) {
            Slot* slot = nullptr;
            std::size_t index;
            {
                std::unique_lock lock(mutex_);
                done_.wait(lock, [this] {
                    return (delivered_ < sent_ && slots_[byOrder_[delivered_ % slots_.size()]].state == State::Done) ||
                           (filled_ && delivered_ == sent_);
                });
                if (delivered_ == sent_) {
                    if (fillFailure_) std::rethrow_exception(fillFailure_);
                    return;
                }
                index = byOrder_[delivered_ % slots_.size()];
                slot = &slots_[index];
            }
            if (slot->failure) std::rethrow_exception(slot->failure);
            bool goOn = true;
            if constexpr (std::is_same_v<std::invoke_result_t<Consume&, Block&>, bool>) goOn = consume(slot->block);
            else consume(slot->block);
            {
                const std::lock_guard lock(mutex_);
                slot->state = State::Free;
                free_.push_back(index);
                ++delivered_;
            }
            freed_.notify_one();
            if (!goOn) return;
        }
    }

    void stop() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        freed_.notify_all();
        ready_.notify_all();
    }

    std::vector<Slot> slots_;
    unsigned workers_;
    std::mutex mutex_;
    std::condition_variable freed_;  // a block is free, or the run stops
    std::condition_variable ready_;  // a block waits for work, or the filling ended
    std::condition_variable done_;   // a block is done, or the filling ended
    std::vector<std::size_t> free_;
    std::vector<std::size_t> byOrder_;  // the slot of order n, at n % its size, for the blocks in flight
    std::uint64_t sent_ = 0;
    std::uint64_t worked_ = 0;     // taken by a worker
    std::uint64_t delivered_ = 0;  // given to the caller and free again
    bool filled_ = false;
    bool stop_ = false;
    std::exception_ptr fillFailure_;
};

// Blocks filled by produce on a thread of their own, worked on by workers
// threads, and given to consume on the calling thread in order.
template <class Block, class Produce, class Work, class Consume>
void runOrderedBlocks(std::size_t inFlight, unsigned workers, Produce&& produce, Work&& work, Consume&& consume) {
    OrderedBlocks<Block> run(inFlight, workers);
    run.run(produce, work, consume);
}

// Blocks filled by produce on a thread of their own and given to consume on
// the calling thread in order.
template <class Block, class Produce, class Consume>
void runOrderedBlocks(std::size_t inFlight, Produce&& produce, Consume&& consume) {
    const auto none = [](Block&) {};
    OrderedBlocks<Block> run(inFlight, 0);
    run.run(produce, none, consume);
}

}  // namespace qvox::results::fast
