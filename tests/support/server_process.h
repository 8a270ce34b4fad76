// q_vox_server processes for tests and benchmarks, and a small HTTP client
// for their API.
//
//   ServerProcess a({"--database", url});        // listens on 127.0.0.1, a free port
//   HttpReply reply = a.post("/api/tests", R"({"identity": "Ann", "code": 7})");
//   a.kill();                                     // SIGKILL, as a crash
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qvox::testing {

struct HttpReply {
    unsigned status = 0;  // 0: no reply (refused, or the connection closed)
    std::string body;
};

// One request on a new connection; times out after timeoutMs.
HttpReply httpRequest(int port, const std::string& method, const std::string& target, const std::string& body,
                      int timeoutMs = 10000);

class ServerProcess {
public:
    // Starts program with args plus "--listen 127.0.0.1:0" and a web folder
    // of its own, and waits (10 s at most) for the address it prints. Throws
    // std::runtime_error, with what it wrote, when it does not come up.
    ServerProcess(const std::string& program, std::vector<std::string> args);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const noexcept { return port_; }
    pid_t pid() const noexcept { return pid_; }
    HttpReply post(const std::string& target, const std::string& body) const {
        return httpRequest(port_, "POST", target, body);
    }
    HttpReply get(const std::string& target) const { return httpRequest(port_, "GET", target, ""); }

    // SIGKILL and reap.
    void kill();

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string webFolder_;
};

}  // namespace qvox::testing
