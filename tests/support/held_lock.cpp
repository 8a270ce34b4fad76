/*
 * Holds an exclusive flock lock from a forked child. A one-byte pipe message tells the constructor
 * that the lock is taken. The destructor kills and reaps the child, and the lock ends with it.
 */
#include "tests/support/held_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace qvox::testing {

HeldLock::HeldLock(const std::string& path, std::chrono::milliseconds holdFor) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        (void)!::write(ready[1], "L", 1);
        ::usleep(static_cast<useconds_t>(holdFor.count() * 1000));
        ::_exit(0);
    }
    ::close(ready[1]);
    char c;
    // If the child exits without writing, or fork failed, no write end stays open and read returns
    // 0, so the constructor reaps and throws.
    const bool held = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    if (!held) {
        waitForRelease();
        throw std::runtime_error("cannot lock " + path);
    }
}

HeldLock::~HeldLock() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    waitForRelease();
}

void HeldLock::waitForRelease() {
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace qvox::testing
