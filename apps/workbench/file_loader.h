// Reads results files on a worker thread, so that the window stays
// responsive and can show a progress bar while a large file comes in.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
    ~FileLoader() override;

    // Starts reading; a read still running is abandoned. finished() follows.
    void start(const QStringList& paths, bool leaveOutFlagged = false);
    // Stops a read. One that does not stop within kStopWaitMs (a read
    // hanging on a lost network share) is left to end by itself, unseen, so
    // that the window never waits on it.
    void cancel();
    bool busy() const noexcept { return state_ && !state_->done; }
    // Bytes read so far and in all, for the progress bar.
    qint64 bytesDone() const noexcept { return state_ ? state_->doneBytes.load() : 0; }
    qint64 bytesTotal() const noexcept { return state_ ? state_->totalBytes.load() : 0; }

    static constexpr int kStopWaitMs = 200;

signals:
    void finished(std::shared_ptr<qvox::workbench::LoadResult> result);

private:
    // What a worker shares with the loader; it outlives the loader when the
    // worker is abandoned.
    struct State {
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        std::atomic<qint64> doneBytes{0};
        std::atomic<qint64> totalBytes{0};
        std::mutex ownerLock;
        FileLoader* owner = nullptr;  // null once the loader gave the read up
    };
    static void run(const std::shared_ptr<State>& state, QStringList paths, bool leaveOutFlagged, unsigned generation);
    static void readDatabase(State& state, FileFeed& feed, LoadResult& result);

    std::thread worker_;
    std::shared_ptr<State> state_;
    unsigned generation_ = 0;
};

}  // namespace qvox::workbench
