// HTTP for the API and the page's files, on Boost.Beast. Connections are read
// and written on a few I/O threads; requests are answered on a pool of
// workers, since an answer may wait on the database or on a results file's
// lock, and one slow answer must not hold up anyone else's.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace qvox::server {

class Api;
class StaticFiles;

struct ServerOptions {
    std::string address = "127.0.0.1";
    unsigned short port = 8080;
    // Generous: a class behind one NAT router shares an address, and a
    // browser opens several connections.
    std::size_t maxConnectionsPerAddress = 256;
    std::chrono::seconds idleTimeout{30};
    std::size_t bodyLimit = 16 * 1024;
    int ioThreads = 2;
    int workers = 8;
};

class HttpServer {
public:
    // Binds and listens; throws std::runtime_error when it cannot.
    HttpServer(Api& api, const StaticFiles& files, ServerOptions options);
    ~HttpServer();

    // The address to open, "http://127.0.0.1:8080/", with the port bound.
    std::string url() const;

    // Serves until stop() or SIGINT/SIGTERM.
    void run();
    void stop();

    struct Impl;  // public only for the connections it serves

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace qvox::server
