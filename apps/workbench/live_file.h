// Follows a results file that other copies of the test append to. It hands
// on only the bytes that arrived since the last look, and says when the file
// was truncated or replaced (then everything must be read again). Change
// notices come from the file system where it gives them; a poll timer covers
// shares that do not.
#pragma once

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qvox::workbench {

// What tells one file from another that later takes its name.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of an open file, or of the file a path names now; a missing
// file gives nullopt-like {0, 0}.
FileIdentity identityOf(int fd);
FileIdentity identityOf(const QString& path);

// Copies of a file's first and last bytes read so far. A file rewritten in
// place from its start differs from them even where it has grown, which an
// append never does.
struct ContentSample {
    static constexpr std::size_t kBytes = 64 * 1024;
    std::string head;  // the first bytes read, up to kBytes
    std::string tail;  // the last bytes read, up to kBytes
    std::uint64_t seen = 0;  // bytes taken in all; head grows only while it holds them all
    // Takes the bytes that follow those taken before.
    void add(std::string_view bytes);
};

class LiveFile : public QObject {
public:
    struct Callbacks {
        std::function<void(const QByteArray& bytes)> appended;  // the new bytes, in order
        std::function<void()> reset;                            // truncated, rewritten or replaced
        std::function<void()> gone;                             // the name no longer leads to a file
    };

    // Appends larger than this are not read on the caller's thread: they are
    // reported as a reset, so that the caller reads them with its progress bar.
    static constexpr qint64 kLargestInPlaceRead = 16 * 1024 * 1024;

    LiveFile(QString path, Callbacks callbacks, QObject* parent = nullptr);

    // Starts following the file `identity` from `offset`, the number of bytes
    // already read from it, of which `sample` holds the first and last.
    void follow(FileIdentity identity, qint64 offset, ContentSample sample = {});
    void stop();
    void setPollInterval(int ms) { poll_.setInterval(ms); }
    qint64 offset() const noexcept { return offset_; }
    const QString& path() const noexcept { return path_; }

    // Looks at the file now; the watcher and the timer call this.
    void check();

private:
    void rewatch();
    // Whether the bytes before offset_ still are those read.
    bool sameContent(int fd) const;

    QString path_;
    Callbacks callbacks_;
    QFileSystemWatcher watcher_;
    QTimer poll_;
    FileIdentity identity_;
    qint64 offset_ = 0;
    ContentSample sample_;
    long long modified_ = 0;  // ns, as of the last look
    bool following_ = false;
    bool goneReported_ = false;
    bool checking_ = false;
};

}  // namespace qvox::workbench
