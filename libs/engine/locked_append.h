// Appending to the files users keep (the results file, the item log). Many
// copies of the program may share such a file, so an append is made under an
// exclusive lock, in one write, synced, and cut back if it cannot be
// completed: a reader never sees part of an append, and a failure leaves the
// file as it was.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace qvox {

// How long an append waits for another copy to release the file. A slow
// share (fsync taking 100 ms) with dozens of copies finishing together needs
// seconds; the taker's window waits with a busy cursor meanwhile.
inline constexpr std::chrono::milliseconds kResultsLockWait{10000};

// The code of an append that found the file locked for longer than its wait.
inline constexpr int kLockedCode = 32;

// Appends body to the file at path, preceded by headerIfEmpty when the file
// is empty at the time of the append. Does nothing and returns false when no
// entry of that name exists (ENOENT, or ENOTDIR for a component) or the
// entry is a directory: the program never creates these files. Any other
// failure, including one of the existence test itself, throws EInOutError
// with the file as it was. Returns true once the whole append is in the file.
bool appendToExistingFile(const std::string& path, std::string_view body, std::string_view headerIfEmpty = {},
                          std::chrono::milliseconds lockWait = kResultsLockWait);

// The same with a body made only once the file is known to exist, so that a
// log nobody collects costs nothing to write.
bool appendToExistingFile(const std::string& path, const std::function<std::string()>& makeBody,
                          std::string_view headerIfEmpty = {}, std::chrono::milliseconds lockWait = kResultsLockWait);

// The same for a file of whole lines (the item log): when the file does not
// end with a line end, the body begins with CR LF (or LF after a lone CR), so
// that its first line is not glued to the unfinished one. The lines already
// there stay as they are.
bool appendLinesToExistingFile(const std::string& path, const std::function<std::string()>& makeBody,
                               std::string_view headerIfEmpty = {},
                               std::chrono::milliseconds lockWait = kResultsLockWait);

// The error code reported for a host error number: ENOENT 2; EMFILE, ENFILE
// 4; EACCES, EPERM, EROFS, EISDIR 5; ETXTBSY 32; ENOSPC, EDQUOT, EFBIG 112;
// any other errno e is reported as 1000 + e, so that it never takes the
// meaning of a fixed code. (A lock held past the wait is kLockedCode.)
int ioCodeForErrno(int err) noexcept;

}  // namespace qvox
