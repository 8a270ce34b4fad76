/*
 * Runs test code in a forked child and turns how the child ended into an exit code or a text.
 * waitFor reaps the child and maps a signal or a wait error to kChildKilled. becomeUnprivileged
 * drops root inside such a child.
 */
#include "tests/support/child.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

namespace qvox::testing {

namespace {

int waitFor(pid_t pid) {
    int status = 0;
    // Retried on EINTR, so a signal caught by the parent does not lose the child's status.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return kChildKilled;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : kChildKilled;
}

}  // namespace

int inChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return kChildKilled;
    if (pid == 0) {
        // Stays kChildThrew when body throws a std::exception; _exit then ends the child without
        // running the exit handlers or static destructors it copied from the parent.
        int code = kChildThrew;
        try {
            code = body();
        } catch (const std::exception&) {}
        ::_exit(code);
    }
    return waitFor(pid);
}

std::string inChildText(const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) return "<killed>";
    const pid_t pid = ::fork();
    if (pid < 0) return "<killed>";
    if (pid == 0) {
        ::close(channel[0]);
        std::string out;
        try {
            out = body();
        } catch (const std::exception&) {
            ::_exit(kChildThrew);
        }
        for (std::size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(channel[1], out.data() + done, out.size() - done);
            if (n <= 0) ::_exit(kChildCannotSetUp);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    // Read to the end before waiting, so that a long text cannot block the child.
    std::string text;
    char buffer[4096];
    // read returns 0 only once every write end is closed: the parent closed its own, and the
    // child's closes when it exits.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    const int code = waitFor(pid);
    if (code == kChildThrew) return "<threw>";
    // Any other nonzero code, including kChildCannotSetUp from a failed write, becomes "<killed>".
    return code == 0 ? text : "<killed>";
}

bool becomeUnprivileged() {
    if (::geteuid() != 0) return true;
    constexpr uid_t kNobody = 65534;
    // Groups and group id are changed before the user id, since a process whose user id is no
    // longer root may not change them.
    return ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
           ::setresuid(kNobody, kNobody, kNobody) == 0;
}

}  // namespace qvox::testing
