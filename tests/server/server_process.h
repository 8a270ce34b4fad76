// The server as the tests meet it: a child process on 127.0.0.1, on a port it
// picks itself, reached over real HTTP. It is stopped when the object goes.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/work_dir.h"

namespace qvox::testing {

class ServerProcess {
public:
    // Starts q_vox_server on folder with the extra arguments and waits for the
    // address it prints. Without a --web among them it serves a web root of
    // its own with one small index.html. Throws std::runtime_error when it does not come up.
    // addressSpace: a limit on the child's address space in bytes (0: none).
    ServerProcess(const std::string& program, const std::string& folder, std::vector<std::string> extra = {},
                  unsigned long long addressSpace = 0);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    unsigned short port() const noexcept { return port_; }
    pid_t pid() const noexcept { return pid_; }
    // Ends the process with SIGKILL, as a crash would, and waits for it.
    void kill();
    // Sends signal (SIGTERM, SIGINT) and waits up to limitSeconds; returns
    // the exit code, or -N for death by signal N, or -1000 when it did not
    // end in time (it is killed then).
    int stop(int signal, int limitSeconds = 20);
    // Whether the process is still running.
    bool running() const;

private:
    TempDir web_;
    pid_t pid_ = -1;
    unsigned short port_ = 0;
};

struct Reply {
    unsigned status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// Header fields to set instead of the client's own; an empty value drops one.
using Headers = std::vector<std::pair<std::string, std::string>>;

// One request on its own connection from source (a loopback address), with
// Host: 127.0.0.1 and, with a body, Content-Type: application/json.
// target goes out exactly as given.
Reply request(unsigned short port, const std::string& method, const std::string& target,
              const std::string& body = {}, const std::string& source = "127.0.0.1");
// The same with more headers (Cookie, Origin, ...), set instead of the
// client's own; an empty value drops one.
Reply request(unsigned short port, const std::string& method, const std::string& target, const std::string& body,
              const Headers& headers, const std::string& source = "127.0.0.1");

// A connection that is open and sends nothing; -1 when it cannot connect.
int openIdleConnection(unsigned short port, const std::string& source = "127.0.0.1");
// Sends all of text on fd; false when the peer closed or reset meanwhile.
bool sendAll(int fd, std::string_view text);
// Whatever arrives on fd within limitMs (until the peer closes).
std::string receiveFor(int fd, int limitMs);
// Whether the server closes the connection within the limit (the descriptor is closed).
bool closedByServer(int fd, int limitSeconds);

// What program run with args printed and its exit code; one that is still
// running after 20 s is killed (exit code -1).
struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};
// input goes to its standard input.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input = {});

}  // namespace qvox::testing
