// Reads results files on a worker thread, so that the window stays
// responsive and can show a progress bar while a large file comes in.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

#include "workbench/background.h"
#include "workbench/file_feed.h"
#include "results/class_stats.h"
#include "results/record_store.h"
#include "results/stats_by_class.h"
#include "workbench/results_model.h"

namespace qvox::workbench {

struct LoadResult {
    results::RecordStore store;
    PreparedTable table;  // for store, made on the worker
    std::vector<FileProblem> problems;
    // The class statistics of store, counted on the worker too (with flagged
    // takers left out or not, as the window had it when the read began), so
    // that the first look at the Class tab of millions of records costs the
    // window nothing.
    results::ClassStats stats;
    results::StatsByClass byClass;  // counted when store holds two files or more
    bool statsLeaveOutFlagged = false;
    std::vector<std::unique_ptr<FileFeed>> feeds;  // the files that could be read
    QStringList errors;                            // "FILE: reason" for those that could not
};

class FileLoader : public QObject {
    Q_OBJECT
public:
    explicit FileLoader(QObject* parent = nullptr);

    // Starts reading; a read still running is abandoned. finished() follows.
    void start(const QStringList& paths, bool leaveOutFlagged = false);
    // Stops a read, and never waits for it: one that hangs (a read on a lost
    // network share) ends by itself, unseen, holding only its own result.
    void cancel() { job_.cancel(); }
    bool busy() const noexcept { return job_.running(); }
    // Bytes read so far and in all, for the progress bar.
    qint64 bytesDone() const noexcept { return progress_ ? progress_->done.load() : 0; }
    qint64 bytesTotal() const noexcept { return progress_ ? progress_->total.load() : 0; }

signals:
    void finished(std::shared_ptr<qvox::workbench::LoadResult> result);

private:
    struct Progress {
        std::atomic<qint64> done{0};
        std::atomic<qint64> total{0};
    };
    static std::shared_ptr<LoadResult> read(BackgroundJob::Worker& worker, Progress& progress, const QStringList& paths,
                                            bool leaveOutFlagged);
    static void readDatabase(BackgroundJob::Worker& worker, Progress& progress, FileFeed& feed, LoadResult& result);

    std::shared_ptr<Progress> progress_;
    BackgroundJob job_;  // last, so that it is cancelled first
};

}  // namespace qvox::workbench
