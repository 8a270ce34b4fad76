#include "engine/locked_append.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
void lockExclusive(int fd, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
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

// True when an entry of that name exists and is not a directory. Only "no
// such entry" means absent: a name that cannot be checked (a link into a
// closed directory, a link loop, an unreadable working directory) is a
// failed save, not a reason to drop the result unnoticed.
bool existsAsFile(const std::string& path) {
    struct stat entry {};
    if (::stat(path.c_str(), &entry) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        raise(errno);
    }
    return !S_ISDIR(entry.st_mode);
}

// Appends to a file known to exist (see appendToExistingFile).
void appendTo(const std::string& path, std::string_view body, std::string_view headerIfEmpty,
              std::chrono::milliseconds lockWait, bool onOwnLine = false) {
    ignoreFileSizeSignal();

    // O_NONBLOCK: a FIFO of that name with nobody reading must not hang the window.
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) raise(errno);

    lockExclusive(file.get(), lockWait);

    struct stat info {};
    if (::fstat(file.get(), &info) != 0) raise(errno);
    const bool regular = S_ISREG(info.st_mode);
    const off_t sizeBefore = info.st_size;

    // Undoes a partial append, so that the file never holds part of one.
    auto failAfterWrite = [&](int err) {
        if (regular) {
            while (::ftruncate(file.get(), sizeBefore) != 0 && errno == EINTR) {}
        }
        raise(err);
    };

    std::string withHeader;
    std::string_view bytes = body;
    if (sizeBefore == 0 && !headerIfEmpty.empty()) {
        withHeader.reserve(headerIfEmpty.size() + body.size());
        withHeader.append(headerIfEmpty).append(body);
        bytes = withHeader;
    } else if (onOwnLine && regular && sizeBefore > 0) {
        // A file cut short or edited by hand may end inside a line; rows glued
        // to it would be lost to every reader, so they start on a line of their own.
        // The locked file itself, opened again for reading; where the user may
        // not read it, the rows are appended as they come.
        const std::string self = "/proc/self/fd/" + std::to_string(file.get());
        const FileDescriptor reader(::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        char last = '\n';
        ssize_t got = 0;
        while (reader.get() >= 0 && (got = ::pread(reader.get(), &last, 1, sizeBefore - 1)) < 0 && errno == EINTR) {}
        if (got == 1 && last != '\n') {
            withHeader.reserve(2 + body.size());
            withHeader.append(last == '\r' ? "\n" : "\r\n").append(body);
            bytes = withHeader;
        }
    }

    // One write in every normal case. After a short write (a full disk, the
    // file-size limit) the next write reports why, and the whole is undone.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            failAfterWrite(errno);
        }
        if (written == 0) failAfterWrite(ENOSPC);
        done += static_cast<std::size_t>(written);
    }

    if (regular && ::fsync(file.get()) != 0 && errno != EINVAL) failAfterWrite(errno);
    // The whole append is in the file and synced: it has succeeded. A failing
    // close cannot take it back, and reporting it would make a retake add
    // the same line twice.
    (void)file.close();
}

}  // namespace

bool appendToExistingFile(const std::string& path, const std::function<std::string()>& makeBody,
                          std::string_view headerIfEmpty, std::chrono::milliseconds lockWait) {
    if (!existsAsFile(path)) return false;
    appendTo(path, makeBody(), headerIfEmpty, lockWait);
    return true;
}

bool appendLinesToExistingFile(const std::string& path, const std::function<std::string()>& makeBody,
                               std::string_view headerIfEmpty, std::chrono::milliseconds lockWait) {
    if (!existsAsFile(path)) return false;
    appendTo(path, makeBody(), headerIfEmpty, lockWait, true);
    return true;
}

bool appendToExistingFile(const std::string& path, std::string_view body, std::string_view headerIfEmpty,
                          std::chrono::milliseconds lockWait) {
    if (!existsAsFile(path)) return false;
    appendTo(path, body, headerIfEmpty, lockWait);
    return true;
}

}  // namespace qvox
