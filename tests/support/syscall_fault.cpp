/*
 * Makes one system call fail for the calling process with a seccomp filter. The filter checks the
 * call number, then the low word of the first argument, either as an exact descriptor or as a
 * lower bound, and returns the chosen errno instead of running the call. The kernel accepts such a
 * filter from an unprivileged process only after no_new_privs is set, so the two prctl calls must
 * come in that order.
 */
#include "tests/support/syscall_fault.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstddef>

namespace qvox::testing {

int nextDescriptor() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd;
}

namespace {

// A call number that does not match skips three instructions and a descriptor that does not match
// skips one; both land on the allow return.
bool failSyscall(long number, int fd, int err, bool andAbove) {
    // The low word of the first argument holds the descriptor (little-endian hosts).
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | (andAbove ? BPF_JGE : BPF_JEQ) | BPF_K, static_cast<unsigned>(fd), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(err) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

bool failSyscallOn(long number, int fd, int err) {
    return failSyscall(number, fd, err, false);
}

bool failSyscallFrom(long number, int firstFd, int err) {
    return failSyscall(number, firstFd, err, true);
}

}  // namespace qvox::testing
