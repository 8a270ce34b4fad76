/*
 * Reads a list of results files on a worker thread into one shared LoadResult, then hands that
 * result to the owning object through a queued call. start abandons any earlier read, adds up the
 * file sizes for progress, raises a generation number and launches run with its own shared State.
 * run feeds each file chunk by chunk into the store, records per-file errors, and checks the
 * cancel flag between chunks. cancel sets that flag, waits a bounded time for the worker, clears
 * the owner pointer under a lock, and then joins or detaches the thread.
 */
#include "workbench/file_loader.h"

#include <QFileInfo>
#include <QMetaObject>
#include <chrono>

#include "results/file_input.h"

namespace qvox::workbench {

namespace {

// Thrown from the chunk callback to leave the reads of all remaining files in one step once cancel
// is seen.
struct Cancelled {};

}  // namespace

FileLoader::FileLoader(QObject* parent) : QObject(parent) {
    qRegisterMetaType<std::shared_ptr<qvox::workbench::LoadResult>>();
}

FileLoader::~FileLoader() {
    cancel();
}

void FileLoader::cancel() {
    if (!state_) return;
    state_->cancel = true;
    // The worker looks at the flag after every chunk; only a read that hangs
    // in the system keeps it longer.
    for (int waited = 0; !state_->done && waited < kStopWaitMs; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
        const std::lock_guard<std::mutex> lock(state_->ownerLock);
        // This is cleared under the same lock that run holds while posting its result, so after
        // this block the worker can no longer call into this object.
        state_->owner = nullptr;
    }
    if (worker_.joinable()) {
        // A finished worker is joined; one still stuck in a read is detached and keeps its own
        // State alive through the shared pointer until it returns.
        if (state_->done) worker_.join();
        else worker_.detach();
    }
    state_.reset();
}

void FileLoader::start(const QStringList& paths) {
    cancel();
    state_ = std::make_shared<State>();
    state_->owner = this;
    qint64 total = 0;
    for (const QString& p : paths) total += QFileInfo(p).size();
    state_->totalBytes = total;
    // The generation lets a result posted for an earlier start be dropped when it arrives after a
    // later one.
    const unsigned generation = ++generation_;
    worker_ = std::thread([state = state_, paths, generation] { run(state, paths, generation); });
}

void FileLoader::run(const std::shared_ptr<State>& state, QStringList paths, unsigned generation) {
    auto result = std::make_shared<LoadResult>();
    // About 60 bytes a line, up to 20 of them the identity: one allocation
    // each for the usual class, however large.
    result->store.reserve(static_cast<std::size_t>(state->totalBytes.load() / 55 + 16),
                          static_cast<std::size_t>(state->totalBytes.load() / 3 + 64));
    try {
        for (const QString& path : paths) {
            auto feed = std::make_unique<FileFeed>(path.toStdString());
            feed->identity = identityOf(path);
            try {
                results::readRegularFileChunks(feed->path(), [&](std::string_view chunk) {
                    if (state->cancel) throw Cancelled{};
                    feed->feed(chunk, result->store, result->problems);
                    state->doneBytes += static_cast<qint64>(chunk.size());
                });
                feed->finish(result->store, result->problems);
                result->feeds.push_back(std::move(feed));
            } catch (const results::InputError& error) {
                // A file that cannot be read is reported and skipped, and the remaining files
                // still load into the same store.
                result->errors << QStringLiteral("%1: %2").arg(path, QString::fromStdString(error.reason()));
            } catch (const std::bad_alloc&) {
                result->errors << QStringLiteral("%1: %2").arg(path, tr("not enough memory to read it"));
            }
        }
    } catch (const Cancelled&) {
        // A cancelled read posts nothing.
        state->done = true;
        return;
    }
    const std::lock_guard<std::mutex> lock(state->ownerLock);
    state->done = true;
    if (FileLoader* owner = state->owner)
        QMetaObject::invokeMethod(
            owner,
            [owner, result, generation] {
                // This runs on the owner's thread, where generation_ is safe to read; a result
                // from an earlier start is discarded here.
                if (generation == owner->generation_) emit owner->finished(result);
            },
            Qt::QueuedConnection);
}

}  // namespace qvox::workbench
