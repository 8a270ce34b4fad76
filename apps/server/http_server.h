// HTTP for the API and the page's files, on Boost.Beast. Connections are read
// and written on a few I/O threads, which also answer the quick requests
// themselves (a page's file from memory, a set on the file store) as long
// as nothing in them would wait (no_wait.h); everything else, and whatever
// would wait after all, is answered on a pool of workers, since an answer
// may wait on the database or on a results file's lock, and one slow answer
// must not hold up anyone else's.
//
// Every connection's memory is bounded: the request line and headers, each
// chunk header with its extensions, the trailer and the body all count
// against fixed limits, and a client that exceeds one is refused and cut off.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvox::server {

class Api;
class StaticFiles;

struct ServerOptions {
    std::string address = "127.0.0.1";
    unsigned short port = 8080;
    // Generous: a class behind one NAT router shares an address, and a
    // browser opens several connections. Never more than a quarter of
    // maxConnections, so that a few addresses cannot take every slot.
    std::size_t maxConnectionsPerAddress = 256;
    // All connections together; 0: from the descriptor limit at start,
    // leaving room for the files and database connections requests need.
    std::size_t maxConnections = 0;
    std::chrono::seconds idleTimeout{30};
    std::size_t bodyLimit = 16 * 1024;
    int ioThreads = 2;
    int workers = 8;
    // The host names requests may carry (see request_policy.h); empty: those
    // of address alone.
    std::vector<std::string> hostNames;
    // How long a stop waits for the requests under way before it cuts them off.
    std::chrono::milliseconds drainTime{5000};
};

class HttpServer {
public:
    // Binds and listens; throws std::runtime_error when it cannot.
    HttpServer(Api& api, const StaticFiles& files, ServerOptions options);
    ~HttpServer();

    // The address to open, "http://127.0.0.1:8080/", with the port bound.
    std::string url() const;
    // What to tell people to open: for a wildcard address (0.0.0.0, ::) one
    // URL for each of the machine's own addresses, else url().
    std::vector<std::string> urlsToOpen() const;
    // The connection limit in force (after the descriptor limit was read).
    std::size_t maxConnections() const noexcept;

    // Serves until stop() or SIGINT/SIGTERM: then stops accepting, lets the
    // requests under way finish (drainTime at most), closes every
    // connection and returns.
    void run();
    // May be called from any thread, any number of times.
    void stop();

    struct Impl;  // public only for the connections it serves

private:
    std::unique_ptr<Impl> impl_;
};

// Raises the soft limit of open descriptors to the hard limit; returns the
// soft limit now in force.
std::size_t raiseDescriptorLimit();

}  // namespace qvox::server
