// Another copy of the program in the middle of its append: a child process
// that holds the exclusive lock on a file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace qvox::testing {

class HeldLock {
public:
    // Returns once the lock is held; the child lets go after holdFor, or when
    // this object ends.
    explicit HeldLock(const std::string& path, std::chrono::milliseconds holdFor = std::chrono::minutes(5));
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    // Waits until the child has let go by itself.
    void waitForRelease();

private:
    pid_t pid_ = -1;
};

}  // namespace qvox::testing
