// Appending to the files users keep (the results file, the item log). Many
// copies of the program may share such a file, so an append is made under an
// exclusive lock, in one write, synced, and cut back if it cannot be
// completed: a reader never sees part of an append, and a failure leaves the
// file as it was.
#pragma once

#include <chrono>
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

// One file of an append, opened and locked, for a caller that appends to
// several files under their locks at once (finished_test.h). Every failure
// throws EInOutError; an append that fails is cut back before the throw.
class LockedAppendFile {
public:
    // Opens an existing file for appending; throws EInOutError.
    explicit LockedAppendFile(const std::string& path);
    ~LockedAppendFile();
    LockedAppendFile(const LockedAppendFile&) = delete;
    LockedAppendFile& operator=(const LockedAppendFile&) = delete;

    // Takes the exclusive lock, waiting until deadline; kLockedCode after it.
    void lock(std::chrono::steady_clock::time_point deadline);
    // The size when the lock was taken: where this append begins.
    long long sizeBefore() const noexcept { return sizeBefore_; }
    // Up to n bytes from the file's start (empty where it cannot be read).
    std::string firstBytes(std::size_t n) const;
    // Whether the file ends inside a line; and then the line end that ends it
    // (CR LF, or LF after a lone CR).
    std::string_view lineEndNeeded() const;
    // Writes bytes in one write, synced; undone and thrown on failure.
    void append(std::string_view bytes);
    // Cuts the file back to sizeBefore (an append of several files undone).
    void undo() noexcept;

private:
    std::string readAt(long long offset, std::size_t n) const;
    int fd_ = -1;
    bool regular_ = false;
    long long sizeBefore_ = 0;
};

// True when an entry of that name exists and is not a directory; false for
// no such entry. A name that cannot be checked throws EInOutError.
bool existsAsFile(const std::string& path);

// The error code reported for a host error number: ENOENT 2; EMFILE, ENFILE
// 4; EACCES, EPERM, EROFS, EISDIR 5; ETXTBSY 32; ENOSPC, EDQUOT, EFBIG 112;
// any other errno e is reported as 1000 + e, so that it never takes the
// meaning of a fixed code. (A lock held past the wait is kLockedCode.)
int ioCodeForErrno(int err) noexcept;

}  // namespace qvox
