// Faults no file system gives on demand (a close or an fsync that fails),
// injected into one descriptor of a child process with a seccomp filter.
#pragma once

namespace qvox::testing {

// The descriptor number that the process's next open will get.
int nextDescriptor();

// From now on the system call `number` (__NR_close, __NR_fsync, ...) made on
// descriptor fd fails with err without running. The filter cannot be taken
// off again, so call it only in a child (inChild). False when the kernel
// refuses the filter.
bool failSyscallOn(long number, int fd, int err);

// The same for every descriptor from firstFd up: for a program run in the
// child, whose files get numbers the test cannot know beforehand.
bool failSyscallFrom(long number, int firstFd, int err);

}  // namespace qvox::testing
