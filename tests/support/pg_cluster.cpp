/*
 * Builds a PostgreSQL cluster in a fresh temporary folder by running its command-line tools, and
 * forks a watcher that tears the cluster down. The constructor makes the folder and forks the
 * watcher on a pipe. It then runs initdb, appends settings, starts the server on a free port and
 * creates the qvox database. When the pipe's write end closes, in the destructor or because the
 * test process dies, the watcher reads end-of-file, stops the postmaster and removes the folder.
 */
#include "tests/support/pg_cluster.h"

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace qvox::testing {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBin = "/usr/lib/postgresql/15/bin/";
constexpr uid_t kNobody = 65534;

int waitExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A port nobody listens on now. Another process could take it before the
// cluster does; start() then fails and the constructor tries another.
int freePort() {
    // Binding to port 0 makes the kernel choose a free port, which getsockname reads back; the
    // socket is then closed so that the server can bind that port.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), "bind 127.0.0.1:0");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

std::string tail(const fs::path& file, std::size_t bytes = 2000) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    // Keeps only the end, so an error message stays short: a 5000-byte log gives its bytes 3000 to
    // 4999.
    return all.size() > bytes ? all.substr(all.size() - bytes) : all;
}

// The postmaster's pid from its lock file, or 0 when none runs there.
pid_t postmasterPid(const fs::path& data) {
    std::ifstream in(data / "postmaster.pid");
    long pid = 0;
    if (!(in >> pid) || pid <= 0) return 0;
    return static_cast<pid_t>(pid);
}

// Ends the postmaster at once and waits (10 s at most) for it to go, then
// removes the folder. Runs in the watcher, so it needs no pg_ctl (which
// refuses to run as root).
void tearDown(const fs::path& folder) {
    const pid_t pid = postmasterPid(folder / "data");
    // SIGQUIT asks the postmaster for an immediate shutdown; kill with signal 0 only checks
    // whether the process still exists, polled every 20 ms.
    if (pid > 0 && ::kill(pid, SIGQUIT) == 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (::kill(pid, 0) == 0) ::kill(pid, SIGKILL);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace

PgCluster::PgCluster(PgClusterOptions options) : options_(options) {
    std::string pattern = (fs::temp_directory_path() / "qvox-pg-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    folder_ = pattern;
    // Under root the tools run as nobody, who must own the folder to create the data and the logs
    // in it.
    if (::geteuid() == 0 && ::chown(folder_.c_str(), kNobody, kNobody) != 0) {
        const int error = errno;
        fs::remove_all(folder_);
        throw std::system_error(error, std::generic_category(), "chown " + folder_.string());
    }

    int channel[2];
    // O_CLOEXEC keeps both ends out of every program the tools exec, the postmaster included, so a
    // running server cannot keep the watcher waiting.
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        const int error = errno;
        fs::remove_all(folder_);
        throw std::system_error(error, std::generic_category(), "pipe");
    }
    const fs::path folder = folder_;
    watcher_ = ::fork();
    if (watcher_ == 0) {
        // Out of the test's process group and deaf to its signals, so that a
        // Ctrl+C or a timeout that ends the test still leaves the clean-up.
        ::setsid();
        ::signal(SIGINT, SIG_IGN);
        ::signal(SIGTERM, SIG_IGN);
        ::signal(SIGHUP, SIG_IGN);
        // Only the pipe stays open: the watcher must hold no other end of
        // anything the test waits on.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != channel[0]) ::close(fd);
        char byte;
        // Blocks until read returns 0, which happens once no process holds the write end.
        while (::read(channel[0], &byte, 1) != 0 && errno == EINTR) {
        }
        tearDown(folder);
        ::_exit(0);
    }
    ::close(channel[0]);
    // The only write end left after the watcher closed its copy; closing it is the signal to clean
    // up.
    watcherPipe_ = channel[1];

    try {
        // Trust authentication lets the qvox superuser connect with no password; --no-sync skips
        // flushing the new files to disk.
        runTool({"initdb", "-D", (folder_ / "data").string(), "-U", "qvox", "-A", "trust", "--locale=C",
                 "--encoding=UTF8", "--no-sync"});
        // The appended lines come after the defaults that initdb wrote, and PostgreSQL takes the
        // last setting of a name.
        std::ofstream conf(folder_ / "data" / "postgresql.conf", std::ios::app);
        conf << "listen_addresses = '127.0.0.1'\n"
             << "unix_socket_directories = '" << folder_.string() << "'\n"
             << "max_connections = " << options_.maxConnections << "\n"
             << (options_.durable ? "" : "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n");
        conf.close();
        // Another process can take the port between freePort and start, so start is tried on a new
        // port up to five times (attempts 0 to 4), and the fifth failure is rethrown.
        for (int attempt = 0;; ++attempt) {
            port_ = freePort();
            try {
                start();
                break;
            } catch (const std::exception&) {
                if (attempt == 4) throw;
            }
        }
        runTool({"createdb", "-h", "127.0.0.1", "-p", std::to_string(port_), "-U", "qvox", "qvox"});
    } catch (...) {
        ::close(watcherPipe_);
        // Closing the pipe makes the watcher stop any server already started and remove the
        // folder; waiting for it means the folder is gone before the exception leaves.
        waitExit(watcher_);
        throw;
    }
}

PgCluster::~PgCluster() {
    ::close(watcherPipe_);
    waitExit(watcher_);
}

std::string PgCluster::url() const { return "postgresql://qvox@127.0.0.1:" + std::to_string(port_) + "/qvox"; }

std::string PgCluster::createDatabase(const std::string& name) const {
    runTool({"createdb", "-h", "127.0.0.1", "-p", std::to_string(port_), "-U", "qvox", name});
    return "postgresql://qvox@127.0.0.1:" + std::to_string(port_) + "/" + name;
}

void PgCluster::start() {
    runTool({"pg_ctl", "start", "-w", "-t", "30", "-D", (folder_ / "data").string(), "-l",
             (folder_ / "server.log").string(), "-o", "-p " + std::to_string(port_)});
    // Set only after pg_ctl succeeds, since runTool throws otherwise; -w with -t 30 makes pg_ctl
    // wait up to 30 seconds for the server to be ready.
    running_ = true;
}

void PgCluster::stop() {
    runTool({"pg_ctl", "stop", "-w", "-t", "30", "-m", "fast", "-D", (folder_ / "data").string()});
    running_ = false;
}

void PgCluster::runTool(const std::vector<std::string>& args) const {
    const fs::path log = folder_ / "tools.log";
    const pid_t pid = ::fork();
    if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (pid == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(126);
        // The log descriptor is handed to nobody first, and the ids are dropped in the order
        // groups, group, user, since a process that is no longer root may not change the others.
        if (::geteuid() == 0 &&
            (::fchown(out, kNobody, kNobody) != 0 || ::setgroups(0, nullptr) != 0 ||
             ::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0))
            ::_exit(126);
        if (::chdir(folder_.c_str()) != 0) ::_exit(126);
        ::setenv("LC_ALL", "C", 1);
        ::unsetenv("PGDATA");
        std::string program = std::string(kBin) + args[0];
        // execv takes non-const char pointers, so the arguments are copied; argv[0] becomes the
        // tool's full path.
        std::vector<std::string> copies = args;
        std::vector<char*> argv;
        argv.push_back(program.data());
        for (std::size_t i = 1; i < copies.size(); ++i) argv.push_back(copies[i].data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    // A failed tool throws with the ends of both logs, so the test output shows why it failed.
    if (waitExit(pid) != 0)
        throw std::runtime_error(args[0] + " failed:\n" + tail(log) + "\n" + tail(folder_ / "server.log"));
}

}  // namespace qvox::testing
