// A throwaway PostgreSQL cluster for tests and benchmarks, made from the
// Debian package's own programs (initdb, pg_ctl) in a private temporary
// folder, listening on 127.0.0.1 on a port of its own with its socket in that
// folder. PostgreSQL refuses to run as root, so under root the cluster runs
// as the unprivileged user "nobody".
//
//   PgCluster cluster;                 // initdb, start, CREATE DATABASE qvox
//   connect(cluster.url());            // postgresql://qvox@127.0.0.1:PORT/qvox
//   cluster.stop(); cluster.start();   // the database away for a while
//
// The cluster is stopped and its folder removed by the destructor, and also
// when the process that made it dies any other way (a crash, SIGKILL): a
// watcher process, outside the test's process group, waits for the maker to
// go and then cleans up.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qvox::testing {

struct PgClusterOptions {
    // Tests run with fsync off, which only matters if the machine crashes;
    // a benchmark keeps PostgreSQL's own durable defaults.
    bool durable = false;
    int maxConnections = 100;
};

class PgCluster {
public:
    explicit PgCluster(PgClusterOptions options = {});
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // The database "qvox" owned by the superuser "qvox", over TCP.
    std::string url() const;
    // Creates another empty database and returns its URL, so that tests
    // sharing one cluster start from nothing each.
    std::string createDatabase(const std::string& name) const;
    int port() const noexcept { return port_; }
    const std::filesystem::path& folder() const noexcept { return folder_; }

    // A fast shutdown (open connections are ended), and a start on the same
    // port and data; both wait until done and throw on failure.
    void stop();
    void start();
    bool running() const noexcept { return running_; }

private:
    void runTool(const std::vector<std::string>& args) const;

    PgClusterOptions options_;
    std::filesystem::path folder_;
    int port_ = 0;
    bool running_ = false;
    int watcherPipe_ = -1;
    pid_t watcher_ = -1;
};

}  // namespace qvox::testing
