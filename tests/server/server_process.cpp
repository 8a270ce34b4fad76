/*
 * Runs the server and other programs as child processes and reaches the server from the tests.
 * spawn forks and execs with stdout and stderr joined on one pipe. ServerProcess reads the first
 * line of that output to learn the port the server chose, and stops the process with SIGTERM,
 * falling back to SIGKILL. request makes one Beast HTTP exchange per call from a chosen loopback
 * source. The raw socket helpers let tests hold idle connections, send partial data and see
 * whether the server closed. runProgram feeds standard input and collects output, with a 20 second
 * bound.
 */
#include "tests/server/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>  // Boost 1.74's Asio uses std::exchange without it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <stdexcept>

namespace qvox::testing {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

pid_t spawn(const std::string& program, const std::vector<std::string>& args, int outFd,
            unsigned long long addressSpace = 0, int inFd = -1) {
    // execv needs a null-terminated array of C strings. These point into program and args, which
    // outlive the exec.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    // In the child both output streams go to the pipe. The original pipe descriptors are O_CLOEXEC
    // and close on exec, leaving only the dup2 copies.
    if (pid == 0) {
        ::dup2(outFd, 1);
        ::dup2(outFd, 2);
        if (inFd >= 0) ::dup2(inFd, 0);
        // Set in the child before exec, so the address space limit applies to the program and not
        // to the test process.
        if (addressSpace) {
            const rlimit limit{addressSpace, addressSpace};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

// Reads what comes until the pipe closes or the time is up.
std::string readFor(int fd, std::chrono::milliseconds limit, bool untilNewline) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // Timeouts and interrupted polls loop back. The wait is at least 1 ms so that a remainder
        // rounded to 0 does not spin.
        if (::poll(&p, 1, static_cast<int>(std::max<long long>(1, left.count()))) <= 0) continue;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // End of file means every writer has closed; an error also ends reading.
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // Used at startup: reading stops once a newline has arrived, though the text may hold more
        // after it.
        if (untilNewline && text.find('\n') != std::string::npos) break;
    }
    return text;
}

}  // namespace

ServerProcess::ServerProcess(const std::string& program, const std::string& folder, std::vector<std::string> extra,
                             unsigned long long addressSpace) {
    int fds[2];
    // O_CLOEXEC keeps the read end out of the child.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> args{folder, "--listen", "127.0.0.1:0"};
    args.insert(args.end(), extra.begin(), extra.end());
    // A web root is made only when the caller gave no --web.
    if (std::find(extra.begin(), extra.end(), "--web") == extra.end()) {
        std::filesystem::create_directory(web_.file("take"));
        std::ofstream(web_.file("take/index.html")) << "<p>fixture</p>";
        args.push_back("--web");
        args.push_back(web_.path().string());
    }
    pid_ = spawn(program, args, fds[1], addressSpace);
    ::close(fds[1]);
    const std::string line = readFor(fds[0], std::chrono::seconds(20), true);
    ::close(fds[0]);  // later output is not read; the server never blocks on it
    const std::size_t at = line.find("http://127.0.0.1:");
    if (at == std::string::npos) {
        // The destructor does not run for an object whose constructor throws, so the child is
        // killed here before throwing.
        kill();
        throw std::runtime_error("the server did not start: " + line);
    }
    port_ = static_cast<unsigned short>(std::stoi(line.substr(at + 17)));
}

ServerProcess::~ServerProcess() {
    // pid_ is -1 after kill or stop, so an already-ended process is not signalled again.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // 100 checks 50 ms apart, about 5 s, before falling back to SIGKILL.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        ::usleep(50'000);
    }
    kill();
}

void ServerProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // Marks the child as reaped, so later calls return early.
    pid_ = -1;
}

int ServerProcess::stop(int signal, int limitSeconds) {
    // -1000 also when there is no process to stop.
    if (pid_ <= 0) return -1000;
    ::kill(pid_, signal);
    int status = 0;
    // 20 checks per second for limitSeconds.
    for (int i = 0; i < limitSeconds * 20; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // A normal exit gives its code; death by signal N gives -N.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        }
        ::usleep(50'000);
    }
    kill();
    return -1000;
}

bool ServerProcess::running() const {
    // WNOHANG returns 0 only while the child lives. After it has been reaped the call fails, so
    // the result is false.
    return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0;
}

Reply request(unsigned short port, const std::string& method, const std::string& target, const std::string& body,
              const std::string& source) {
    return request(port, method, target, body, {}, source);
}

Reply request(unsigned short port, const std::string& method, const std::string& target, const std::string& body,
              const std::vector<std::pair<std::string, std::string>>& headers, const std::string& source) {
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.expires_after(std::chrono::seconds(30));
    // Opened and bound to source before connect, so the server sees that loopback address as the
    // client; port 0 lets the kernel pick the local port.
    stream.socket().open(net::ip::tcp::v4());
    stream.socket().bind(net::ip::tcp::endpoint(net::ip::make_address(source), 0));
    stream.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    // 11 is HTTP/1.1.
    http::request<http::string_body> req{http::string_to_verb(method), target, 11};
    req.set(http::field::host, "127.0.0.1");
    if (!body.empty()) req.set(http::field::content_type, "application/json");
    req.body() = body;
    // The body and Content-Length are fixed before the caller's headers apply, so a caller can
    // replace or erase them.
    req.prepare_payload();
    for (const auto& [name, value] : headers) {
        if (value.empty()) req.erase(name);
        else req.set(name, value);
    }
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // A reply to HEAD has length headers but no body; skip keeps the parser from waiting for one.
    parser.skip(method == "HEAD");
    // Bodies up to 16 MiB; a larger one makes read throw.
    parser.body_limit(1 << 24);
    http::read(stream, buffer, parser);
    Reply reply;
    const auto& res = parser.get();
    reply.status = res.result_int();
    for (const auto& field : res) {
        std::string name(field.name_string());
        // Names are lower-cased; a field that repeats keeps only its last value.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        reply.headers[name] = std::string(field.value());
    }
    reply.body = res.body();
    return reply;
}

int openIdleConnection(unsigned short port, const std::string& source) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    // On a failed bind or connect the descriptor is closed and -1 is returned.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
        ::close(fd);
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, std::string_view text) {
    while (!text.empty()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error instead of SIGPIPE ending the
        // test.
        const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string receiveFor(int fd, int limitMs) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

bool closedByServer(int fd, int limitSeconds) {
    pollfd p{fd, POLLIN, 0};
    bool closed = false;
    if (::poll(&p, 1, limitSeconds * 1000) > 0) {
        char buffer[256];
        // Readable with read returning 0 or an error means closed. Data arriving, or nothing
        // within the limit, counts as not closed.
        closed = ::read(fd, buffer, sizeof buffer) <= 0;
    }
    ::close(fd);
    return closed;
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input) {
    int fds[2];
    int in[2];
    if (::pipe2(fds, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const pid_t pid = spawn(program, args, fds[1], 0, in[0]);
    ::close(fds[1]);
    ::close(in[0]);
    // Small enough for the pipe's buffer: no wait for the reader.
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) {}
    ::close(in[1]);
    RunResult result;
    result.output = readFor(fds[0], std::chrono::seconds(20), false);
    ::close(fds[0]);
    int status = 0;
    // Reading ended at end of file or after 20 s. A child not yet exited is then killed and
    // reaped.
    if (::waitpid(pid, &status, WNOHANG) != pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    // Death by signal, including that SIGKILL, gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace qvox::testing
