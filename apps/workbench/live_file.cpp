/*
 * Follows one results file by path and, on each check, decides whether new bytes were only
 * appended or the file was changed in some other way. check() compares the file's device and
 * inode, its size, its modification time and a sample of its first and last bytes with what
 * follow() recorded. It then either reads the new bytes and passes them to appended, or stops and
 * calls reset or gone. follow() must run before check() does anything, and each read moves offset_
 * and the sample forward together, so the sample always describes the bytes before offset_.
 */
#include "workbench/live_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <algorithm>
#include <cerrno>

namespace qvox::workbench {

namespace {

// Nanoseconds since the epoch; 0 is kept for "unknown", which check() reads as "no time to
// compare".
long long modifiedNs(const struct stat& st) {
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// Device and inode together tell two files apart even when one took the other's name.
FileIdentity identityFrom(const struct stat& st) {
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

// Closes the descriptor on every return path; a negative value means none was opened, and copying
// is barred so it is never closed twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

// A failed fstat gives {0, 0}.
FileIdentity identityOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? identityFrom(st) : FileIdentity{};
}

// A failed stat, as for a missing path, gives {0, 0}.
FileIdentity identityOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? identityFrom(st) : FileIdentity{};
}

// head grows only while it still holds every byte taken. Example with kBytes 65536: adding 100
// bytes gives head 100, seen 100, tail 100; adding 70000 more appends 65436 to head, makes seen
// 70100 and tail the last 65536 of that add; a further 10-byte add drops 10 bytes from the tail's
// front and appends the new ones.
void ContentSample::add(std::string_view bytes) {
    if (head.size() == seen && head.size() < kBytes) head.append(bytes.substr(0, kBytes - head.size()));
    seen += bytes.size();
    if (bytes.size() >= kBytes) {
        tail.assign(bytes.substr(bytes.size() - kBytes));
    } else {
        if (tail.size() + bytes.size() > kBytes) tail.erase(0, tail.size() + bytes.size() - kBytes);
        tail.append(bytes);
    }
}

LiveFile::LiveFile(QString path, Callbacks callbacks, QObject* parent)
    : QObject(parent), path_(std::move(path)), callbacks_(std::move(callbacks)) {
    // Within a second even where the file system sends no notices (shares).
    poll_.setInterval(500);
    // The timer and both watcher signals all end in check(), which ignores calls while stopped or
    // already running.
    connect(&poll_, &QTimer::timeout, this, &LiveFile::check);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &LiveFile::check);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &LiveFile::check);
}

void LiveFile::follow(FileIdentity identity, qint64 offset, ContentSample sample) {
    identity_ = identity;
    offset_ = offset;
    sample_ = std::move(sample);
    // covered is how many bytes head and tail should each hold: the smaller of 65536 and offset.
    // For offset 1000 it is 1000, and head and tail are both the whole first 1000 bytes.
    const auto covered = static_cast<qint64>(std::min<std::size_t>(ContentSample::kBytes, offset));
    if (static_cast<qint64>(sample_.head.size()) < covered) {
        // No sample of the read came along: take one from the file as it is now.
        sample_ = {};
        sample_.seen = static_cast<std::uint64_t>(offset);
        const QByteArray name = QFile::encodeName(path_);
        struct stat entry {};
        Fd fd(::stat(name.constData(), &entry) == 0 && S_ISREG(entry.st_mode)
                  ? ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)
                  : -1);
        std::string head(static_cast<std::size_t>(covered), '\0'), tail = head;
        // Both reads must return exactly covered bytes; otherwise head and tail stay empty and
        // only seen is set.
        if (fd.get() >= 0 && ::pread(fd.get(), head.data(), head.size(), 0) == covered &&
            ::pread(fd.get(), tail.data(), tail.size(), offset - covered) == covered) {
            sample_.head = std::move(head);
            sample_.tail = std::move(tail);
        }
    }
    following_ = true;
    goneReported_ = false;
    struct stat st {};
    // The time is kept only if the path still names the file being followed; otherwise 0 turns off
    // the same-size rewrite test in check().
    modified_ =
        ::stat(QFile::encodeName(path_).constData(), &st) == 0 && identityFrom(st) == identity ? modifiedNs(st) : 0;
    rewatch();
    poll_.start();
    check();  // what arrived between the read and now
}

void LiveFile::stop() {
    following_ = false;
    poll_.stop();
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
}

void LiveFile::rewatch() {
    // A watch on a file ends when the file is removed or renamed over; the
    // folder's watch sees the new file arrive.
    if (!watcher_.files().contains(path_) && QFileInfo::exists(path_)) watcher_.addPath(path_);
    const QString dir = QFileInfo(path_).absolutePath();
    if (!watcher_.directories().contains(dir)) watcher_.addPath(dir);
}

// Reads at exactly the recorded positions, resuming short or interrupted reads; any error, or end
// of file before a sample is filled, counts as changed content.
bool LiveFile::sameContent(int fd) const {
    const auto matches = [fd](const std::string& expected, qint64 at) {
        std::string now(expected.size(), '\0');
        std::size_t got = 0;
        while (got < now.size()) {
            const ssize_t n = ::pread(fd, now.data() + got, now.size() - got, at + static_cast<qint64>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return now == expected;
    };
    return matches(sample_.head, 0) && matches(sample_.tail, offset_ - static_cast<qint64>(sample_.tail.size()));
}

void LiveFile::check() {
    // checking_ stops a callback that runs an event loop, or a signal delivered meanwhile, from
    // starting a second check on the same state; Guard clears it on every return.
    if (!following_ || checking_) return;
    checking_ = true;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{checking_};

    rewatch();
    // Only a regular file is opened, and without waiting: a FIFO put in the
    // file's place would block the open (and the window) until some writer
    // came. Anything but a regular file counts as gone; what was read stays.
    const QByteArray name = QFile::encodeName(path_);
    struct stat entry {};
    const bool regular = ::stat(name.constData(), &entry) == 0 && S_ISREG(entry.st_mode);
    Fd fd(regular ? ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY) : -1);
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // gone is called once per disappearance; a later successful open clears goneReported_, so
        // the next disappearance is reported again.
        if (!goneReported_ && callbacks_.gone) callbacks_.gone();
        goneReported_ = true;
        return;
    }
    goneReported_ = false;
    // Example with offset_ 1000: size 900 is truncated, size 1000 with a newer time is rewritten,
    // size 1500 with other first bytes is changedBefore.
    const bool replaced = identityFrom(st) != identity_;
    const bool truncated = st.st_size < offset_;
    // Same size but written since: edited in place.
    const bool rewritten = st.st_size == offset_ && modified_ != 0 && modifiedNs(st) != modified_;
    // Grown, but maybe written from the start rather than appended to.
    const bool changedBefore = !replaced && !truncated && !rewritten && st.st_size != offset_ && !sameContent(fd.get());
    // Any of these stops following and polling; only a new follow() starts it again.
    if (replaced || truncated || rewritten || changedBefore || st.st_size - offset_ > kLargestInPlaceRead) {
        following_ = false;
        poll_.stop();
        if (callbacks_.reset) callbacks_.reset();
        return;
    }
    if (st.st_size == offset_) return;

    QByteArray bytes;
    for (;;) {
        char buffer[65536];
        // Reads until end of file, which may lie past the size seen above while writers keep
        // adding; the cap is checked after each append, so up to one buffer beyond
        // kLargestInPlaceRead can be taken.
        const ssize_t n = ::pread(fd.get(), buffer, sizeof buffer, offset_ + bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, n);
        if (bytes.size() > kLargestInPlaceRead) break;
    }
    offset_ += bytes.size();
    sample_.add(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // The time is taken after the read, so the write just read does not look like a rewrite at the
    // next check.
    if (::fstat(fd.get(), &st) == 0) modified_ = modifiedNs(st);
    if (!bytes.isEmpty() && callbacks_.appended) callbacks_.appended(bytes);
}

}  // namespace qvox::workbench
