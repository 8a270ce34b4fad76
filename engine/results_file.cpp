#include "engine/results_file.h"

#include <fcntl.h>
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
    case EWOULDBLOCK:
    case ETXTBSY: return 32;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 112;
    default: return 1000 + err;
    }
}

namespace {

[[noreturn]] void raise(int err) { throw EInOutError(ioCodeForErrno(err)); }

bool lockingUnsupported(int err) {
    return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOLCK;
}

// Another copy of the program holds the lock only while it appends, so a short
// wait saves a finished test that failing at once would lose.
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
        if (std::chrono::steady_clock::now() >= deadline) raise(EWOULDBLOCK);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

void appendResultLine(const std::string& path, const std::string& record,
                      std::chrono::milliseconds lockWait) {
    struct stat entry {};
    if (::stat(path.c_str(), &entry) != 0 || S_ISDIR(entry.st_mode)) return;

    // O_NONBLOCK: a FIFO of that name with nobody reading must not hang the window.
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) raise(errno);

    lockExclusive(file.get(), lockWait);

    struct stat info {};
    if (::fstat(file.get(), &info) != 0) raise(errno);
    const bool regular = S_ISREG(info.st_mode);
    const off_t sizeBefore = info.st_size;

    // Undoes a partial append, so that the file never holds half a record.
    auto failAfterWrite = [&](int err) {
        if (regular) {
            while (::ftruncate(file.get(), sizeBefore) != 0 && errno == EINTR) {
            }
        }
        raise(err);
    };

    std::string line;
    line.reserve(record.size() + 2);
    line.append(record).append("\r\n");
    ssize_t written;
    do {
        written = ::write(file.get(), line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0) failAfterWrite(errno);
    // A short write to a regular file means the disk or the quota is full.
    if (static_cast<std::size_t>(written) != line.size()) failAfterWrite(ENOSPC);

    if (regular && ::fsync(file.get()) != 0 && errno != EINVAL) failAfterWrite(errno);
    if (file.close() != 0 && errno != EINTR) raise(errno);
}

}  // namespace qvox
