// Reads results files on a worker thread, so that the window stays
// responsive and can show a progress bar while a large file comes in.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "workbench/file_feed.h"
#include "results/record_store.h"

namespace qvox::workbench {

struct LoadResult {
    RecordStore store;
    std::vector<FileProblem> problems;
    std::vector<std::unique_ptr<FileFeed>> feeds;  // the files that could be read
    QStringList errors;                            // "FILE: reason" for those that could not
};

class FileLoader : public QObject {
    Q_OBJECT
public:
    explicit FileLoader(QObject* parent = nullptr);
    ~FileLoader() override;

    // Starts reading; a read still running is abandoned. finished() follows.
    void start(const QStringList& paths);
    void cancel();
    bool busy() const noexcept { return worker_.joinable() && !done_; }
    // Bytes read so far and in all, for the progress bar.
    qint64 bytesDone() const noexcept { return done_bytes_.load(); }
    qint64 bytesTotal() const noexcept { return total_bytes_.load(); }

signals:
    void finished(std::shared_ptr<qvox::workbench::LoadResult> result);

private:
    void run(QStringList paths, unsigned generation);

    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{true};
    std::atomic<qint64> done_bytes_{0};
    std::atomic<qint64> total_bytes_{0};
    unsigned generation_ = 0;
};

}  // namespace qvox::workbench
