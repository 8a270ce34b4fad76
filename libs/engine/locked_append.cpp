#include "engine/locked_append.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "engine/errors.h"
#include "engine/file_descriptor.h"

namespace qvox {

int ioCodeForErrno(int err) noexcept {
    switch (err) {
    case ENOENT: return 2;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;
    case ETXTBSY: return kLockedCode;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 112;
    default: return 1000 + err;
    }
}

namespace {

[[noreturn]] void raise(int err) {
    throw EInOutError(ioCodeForErrno(err));
}

// Past the file-size limit (RLIMIT_FSIZE) the kernel sends SIGXFSZ, whose
// default kills the program with the result unsaved. Ignored, the write fails
// with EFBIG instead and is reported and undone like a full disk. A handler
// someone else installed is left alone.
void ignoreFileSizeSignal() {
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) ::signal(SIGXFSZ, SIG_IGN);
}

bool lockingUnsupported(int err) {
    return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOLCK;
}

// Another copy of the program holds the lock only while it appends, so
// waiting saves a finished test that failing at once would lose.
void lockExclusive(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
        const int err = errno;
        if (err == EINTR) continue;
        // A file system without locks (some network shares) must not cost the
        // result: append unlocked there, as a single write.
        if (lockingUnsupported(err)) return;
        if (err != EWOULDBLOCK) raise(err);
        if (std::chrono::steady_clock::now() >= deadline) throw EInOutError(kLockedCode);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Appends to a file known to exist (see appendToExistingFile).
void appendTo(const std::string& path, std::string_view body, std::string_view headerIfEmpty,
              std::chrono::milliseconds lockWait) {
    LockedAppendFile file(path);
    file.lock(std::chrono::steady_clock::now() + lockWait);
    std::string withHeader;
    std::string_view bytes = body;
    if (file.sizeBefore() == 0 && !headerIfEmpty.empty()) {
        withHeader.reserve(headerIfEmpty.size() + body.size());
        withHeader.append(headerIfEmpty).append(body);
        bytes = withHeader;
    }
    file.append(bytes);
}

}  // namespace

// Only "no such entry" means absent: a name that cannot be checked (a link
// into a closed directory, a link loop, an unreadable working directory) is
// a failed save, not a reason to drop the result unnoticed.
bool existsAsFile(const std::string& path) {
    struct stat entry {};
    if (::stat(path.c_str(), &entry) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        raise(errno);
    }
    return !S_ISDIR(entry.st_mode);
}

LockedAppendFile::LockedAppendFile(const std::string& path) {
    ignoreFileSizeSignal();
    // O_NONBLOCK: a FIFO of that name with nobody reading must not hang the window.
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) raise(errno);
}

LockedAppendFile::~LockedAppendFile() {
    if (fd_ >= 0) ::close(fd_);
}

void LockedAppendFile::lock(std::chrono::steady_clock::time_point deadline) {
    lockExclusive(fd_, deadline);
    struct stat info {};
    if (::fstat(fd_, &info) != 0) raise(errno);
    regular_ = S_ISREG(info.st_mode);
    sizeBefore_ = static_cast<long long>(info.st_size);
}

std::string LockedAppendFile::readAt(long long offset, std::size_t n) const {
    // The locked file itself, opened again for reading; where the user may
    // not read it, nothing is known of its content.
    if (!regular_) return {};
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const FileDescriptor reader(::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (reader.get() < 0) return {};
    std::string bytes(n, '\0');
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r =
            ::pread(reader.get(), bytes.data() + got, n - got, static_cast<off_t>(offset + static_cast<long long>(got)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    bytes.resize(got);
    return bytes;
}

std::string LockedAppendFile::firstBytes(std::size_t n) const {
    return readAt(0, std::min<std::size_t>(n, static_cast<std::size_t>(sizeBefore_)));
}

std::string_view LockedAppendFile::lineEndNeeded() const {
    // A file cut short or edited by hand may end inside a line; lines glued
    // to it would be lost to every reader, so they start on a line of their own.
    if (sizeBefore_ == 0) return {};
    const std::string last = readAt(sizeBefore_ - 1, 1);
    if (last.empty() || last[0] == '\n') return {};
    return last[0] == '\r' ? "\n" : "\r\n";
}

void LockedAppendFile::undo() noexcept {
    if (regular_) {
        while (::ftruncate(fd_, static_cast<off_t>(sizeBefore_)) != 0 && errno == EINTR) {}
    }
}

void LockedAppendFile::append(std::string_view bytes) {
    // Undoes a partial append, so that the file never holds part of one.
    auto failAfterWrite = [&](int err) {
        undo();
        raise(err);
    };
    // One write in every normal case. After a short write (a full disk, the
    // file-size limit) the next write reports why, and the whole is undone.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            failAfterWrite(errno);
        }
        if (written == 0) failAfterWrite(ENOSPC);
        done += static_cast<std::size_t>(written);
    }
    if (regular_ && ::fsync(fd_) != 0 && errno != EINVAL) failAfterWrite(errno);
    // The whole append is in the file and synced: it has succeeded. A failing
    // close cannot take it back, and reporting it would make a retake add
    // the same line twice; the descriptor closes with this object.
}

bool appendToExistingFile(const std::string& path, std::string_view body, std::string_view headerIfEmpty,
                          std::chrono::milliseconds lockWait) {
    if (!existsAsFile(path)) return false;
    appendTo(path, body, headerIfEmpty, lockWait);
    return true;
}

}  // namespace qvox
