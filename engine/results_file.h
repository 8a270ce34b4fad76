// The results file: one line per finished test, appended to a file that must
// already exist. Many copies of the program may share it, so an append is
// made under an exclusive lock, in one write, and undone if it cannot be
// completed: a reader never sees half a record.
#pragma once

#include <chrono>
#include <string>

namespace qvox {

inline constexpr const char* kResultsFilePath = "q_vox_dat.txt";

// How long an append waits for another copy to release the file before it
// fails with code 32.
inline constexpr std::chrono::milliseconds kResultsLockWait{2000};

// Appends record + CR LF to the file at path if an entry of that name exists
// and is not a directory; otherwise does nothing. Throws EInOutError on a
// failure, leaving the file as it was before the call.
void appendResultLine(const std::string& path, const std::string& record,
                      std::chrono::milliseconds lockWait = kResultsLockWait);

// The error code reported for a host error number: ENOENT 2; EMFILE, ENFILE
// 4; EACCES, EPERM, EROFS, EISDIR 5; EWOULDBLOCK (the lock is held by another
// process) and ETXTBSY 32; ENOSPC, EDQUOT, EFBIG 112; any other errno e is
// reported as 1000 + e, so that it never takes the meaning of a fixed code.
int ioCodeForErrno(int err) noexcept;

}  // namespace qvox
