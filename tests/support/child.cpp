#include "tests/support/child.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

namespace qvox::testing {

int inChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return kChildKilled;
    if (pid == 0) {
        int code = kChildThrew;
        try {
            code = body();
        } catch (const std::exception&) {
        }
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return kChildKilled;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : kChildKilled;
}

bool becomeUnprivileged() {
    if (::geteuid() != 0) return true;
    constexpr uid_t kNobody = 65534;
    return ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
           ::setresuid(kNobody, kNobody, kNobody) == 0;
}

}  // namespace qvox::testing
