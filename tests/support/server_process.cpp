/*
 * Drives a server program from tests. httpRequest sends one HTTP/1.1 request over loopback and
 * parses the reply. ServerProcess starts the server in a child on a port the server picks: it
 * makes a temporary web folder, adds the listen and web arguments, and sends the child's standard
 * output to a file, which it polls for the line that carries the port. The destructor asks the
 * server to stop, kills it if it lingers, and removes the folder.
 */
#include "tests/support/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qvox::testing {

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped to 0, so that after the deadline poll only checks and then returns at once.
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

HttpReply httpRequest(int port, const std::string& method, const std::string& target, const std::string& body,
                      int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        // Every failure returns a default-constructed HttpReply instead of throwing.
        return {};
    }
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (method == "POST") request += "Content-Type: application/json\r\n";
    // Content-Length is sent even for an empty body, as 0.
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    for (std::size_t sent = 0; sent < request.size();) {
        // MSG_NOSIGNAL turns a connection closed by the server into an error return instead of a
        // SIGPIPE that would end the test.
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            ::close(fd);
            return {};
        }
        sent += static_cast<std::size_t>(n);
    }
    std::string response;
    char buffer[8192];
    // With Connection: close, the server closing the socket ends the reply; the loop also stops on
    // timeout or error and keeps whatever has arrived.
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, remainingMs(deadline)) <= 0) break;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        response.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    HttpReply reply;
    const std::size_t headEnd = response.find("\r\n\r\n");
    if (response.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos) return {};
    // The status code starts after the 9 characters of "HTTP/1.1 ": "HTTP/1.1 404 Not Found" gives
    // 404.
    reply.status = static_cast<unsigned>(std::atoi(response.c_str() + 9));
    reply.body = response.substr(headEnd + 4);
    return reply;
}

ServerProcess::ServerProcess(const std::string& program, std::vector<std::string> args) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvox-web-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    webFolder_ = pattern;
    std::ofstream(webFolder_ + "/index.html") << "<!doctype html><title>Q_Vox</title>\n";
    // Port 0 lets the server take any free port, which its first line then reports.
    args.insert(args.end(), {"--listen", "127.0.0.1:0", "--web", webFolder_});

    // Standard output goes to a file: a pipe nobody reads any more would
    // stop (or kill) a server that writes again.
    const std::string outFile = webFolder_ + "/stdout";
    pid_ = ::fork();
    if (pid_ == 0) {
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || ::dup2(out, 1) < 0) ::_exit(126);
        std::vector<char*> argv;
        std::string name = program;
        argv.push_back(name.data());
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    // "Q_Vox server for ...: open http://127.0.0.1:PORT/"
    std::string said;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // The whole file is read again every 20 ms until it holds a full line, the child exits, or 10
    // seconds pass.
    while (said.find('\n') == std::string::npos && Clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        ::usleep(20'000);
        std::ifstream in(outFile);
        said.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t open = said.find("open http://127.0.0.1:");
    if (open == std::string::npos) {
        // A constructor that throws runs no destructor, so the child is killed and reaped here.
        kill();
        throw std::runtime_error("the server did not start; it said: " + said);
    }
    port_ = std::atoi(said.c_str() + open + std::strlen("open http://127.0.0.1:"));
}

ServerProcess::~ServerProcess() {
    // SIGTERM comes first, then up to 100 checks 50 ms apart, 5 seconds in all, before kill()
    // sends SIGKILL; kill() does nothing once pid_ is -1.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // A server that does not stop on SIGTERM within 5 s is killed.
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            ::usleep(50'000);
        }
        kill();
    }
    std::error_code ignored;
    std::filesystem::remove_all(webFolder_, ignored);
}

void ServerProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    // Reaping right after SIGKILL leaves no zombie, and pid_ becomes -1, so later calls do
    // nothing.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace qvox::testing
