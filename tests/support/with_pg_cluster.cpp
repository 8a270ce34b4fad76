// with_pg_cluster COMMAND [ARG...]: runs COMMAND with a throwaway PostgreSQL
// cluster of its own, every "{database}" among the arguments replaced by the
// cluster's URL; exits as COMMAND does. For the browser tests, which are
// Python and cannot use PgCluster directly.
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/support/pg_cluster.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: with_pg_cluster COMMAND [ARG...]  ({database} in an ARG is the cluster's URL)\n";
        return 2;
    }
    try {
        const qvox::testing::PgCluster cluster;
        std::vector<std::string> args(argv + 1, argv + argc);
        for (std::string& arg : args)
            for (std::size_t at; (at = arg.find("{database}")) != std::string::npos;) arg.replace(at, 10, cluster.url());
        std::vector<char*> pointers;
        for (std::string& arg : args) pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execvp(pointers[0], pointers.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    } catch (const std::exception& error) {
        std::cerr << "with_pg_cluster: " << error.what() << "\n";
        return 1;
    }
}
