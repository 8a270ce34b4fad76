// Most requests are quick: a look-up of a file kept in memory, or a set
// recorded with one unsynced commit. Handing each to a worker and its
// answer back costs more than the work, so the connection's own I/O thread
// answers them itself, inside a NoWaiting scope. An I/O thread serves many
// connections, so it must never wait: code that would (on a lock another
// thread holds, on another program's database lock, on a disk flush, on a
// file read afresh) asks mayWait() and throws WouldWait instead. The
// request then goes to a worker and is answered there from the start, so
// only requests that may be done twice are tried this way: a set (a store
// keeps the first body and answers a repeat as before) and look-ups. One
// wait is allowed, as it costs less than the hand-over: for a lock whose
// holder is itself a thread that must not wait, briefly and with a bound
// (the file store's connection, see SqliteStore::use).
#pragma once

namespace qvox::server {

// Not a std::exception: no handler of failures may take it for one and
// answer the request with an error.
struct WouldWait {};

namespace detail {
inline thread_local int noWaiting = 0;
}

// While one lives, this thread must not wait.
class NoWaiting {
public:
    NoWaiting() noexcept { ++detail::noWaiting; }
    ~NoWaiting() { --detail::noWaiting; }
    NoWaiting(const NoWaiting&) = delete;
    NoWaiting& operator=(const NoWaiting&) = delete;
};

inline bool mayWait() noexcept { return detail::noWaiting == 0; }

// Throws WouldWait where this thread must not wait.
inline void beforeWaiting() {
    if (!mayWait()) throw WouldWait{};
}

}  // namespace qvox::server
