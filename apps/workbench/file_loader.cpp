#include "workbench/file_loader.h"

#include <QFileInfo>
#include <QMetaObject>
#include <chrono>

#include "database/connection.h"
#include "database/results_table.h"
#include "results/file_input.h"
#include "results/live_match.h"
#include "results/test_match.h"

namespace qvox::workbench {

namespace {

struct Cancelled {};

// Dates and forms are an addition to the records: an item log that cannot
// be read leaves them unknown, and the records are shown all the same. The
// matcher goes on with the feed, to match what both files get appended.
void matchTests(FileFeed& feed, results::RecordStore& store, std::size_t first) {
    const std::string log = results::itemLogBeside(feed.path());
    auto tests = std::make_unique<results::LiveTestMatch>();
    try {
        if (!QFileInfo::exists(QString::fromStdString(log))) {
            // Followed all the same: an item log put there later (the test
            // writes one only where it exists) makes the files be read again.
            feed.testsPath = log;
            feed.tests = std::move(tests);
            return;
        }
        feed.testsIdentity = identityOf(QString::fromStdString(log));
        results::readRegularFileChunks(log, [&](std::string_view chunk) {
            tests->feedLog(chunk);
            feed.testsSample.add(chunk);
        });
    } catch (const results::InputError&) {
        return;
    }
    if (!tests->isItemLog()) return;
    for (std::size_t i = first; i < store.size(); ++i) tests->addRecord(i, store.identity(i), store.label(i), store.counts(i));
    for (const results::LiveTestMatch::Match& m : tests->takeMatches()) store.setTest(m.record, m.finished, m.code);
    feed.testsPath = log;
    feed.tests = std::move(tests);
}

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
        state_->owner = nullptr;
    }
    if (worker_.joinable()) {
        if (state_->done) worker_.join();
        else worker_.detach();
    }
    state_.reset();
}

void FileLoader::start(const QStringList& paths, bool leaveOutFlagged) {
    cancel();
    state_ = std::make_shared<State>();
    state_->owner = this;
    qint64 total = 0;
    for (const QString& p : paths) total += QFileInfo(p).size();
    state_->totalBytes = total;
    const unsigned generation = ++generation_;
    worker_ = std::thread(
        [state = state_, paths, leaveOutFlagged, generation] { run(state, paths, leaveOutFlagged, generation); });
}

// The results stored in a database, in finish order, page by page; the feed
// remembers the last finish number, from which the live view goes on.
void FileLoader::readDatabase(State& state, FileFeed& feed, LoadResult& result) {
    database::Connection db(feed.path());
    // A database keeps each result's item rows with it: they give the dates and forms.
    feed.tests = std::make_unique<results::LiveTestMatch>();
    feed.tests->feedLog(database::itemLogHeaderLine());
    constexpr long long kPage = 20000;
    for (long long before = -1; before != feed.finishSeen;) {
        if (state.cancel) throw Cancelled{};
        before = feed.finishSeen;
        feed.finishSeen = database::readResultsAfter(
            db, feed.finishSeen, kPage, [&](std::string_view line, std::string_view itemRows) {
                feed.tests->feedLog(itemRows);
                const std::size_t from = result.store.size();
                feed.feed(line, result.store, result.problems);
                // Matched as they come, so that tests matched leave the matcher at once.
                for (std::size_t i = from; i < result.store.size(); ++i)
                    feed.tests->addRecord(i, result.store.identity(i), result.store.label(i), result.store.counts(i));
                state.doneBytes += static_cast<qint64>(line.size());
            });
    }
    for (const results::LiveTestMatch::Match& m : feed.tests->takeMatches())
        result.store.setTest(m.record, m.finished, m.code);
    feed.tests->giveUpWaiting();
}

void FileLoader::run(const std::shared_ptr<State>& state, QStringList paths, bool leaveOutFlagged, unsigned generation) {
    auto result = std::make_shared<LoadResult>();
    // About 60 bytes a line, up to 20 of them the identity: one allocation
    // each for the usual class, however large.
    result->store.reserve(static_cast<std::size_t>(state->totalBytes.load() / 55 + 16),
                          static_cast<std::size_t>(state->totalBytes.load() / 3 + 64));
    try {
        for (const QString& path : paths) {
            auto feed = std::make_unique<FileFeed>(path.toStdString());
            const std::size_t first = result->store.size();
            try {
                if (database::isDatabaseUrl(feed->path())) {
                    readDatabase(*state, *feed, *result);
                } else {
                    feed->identity = identityOf(path);
                    results::readRegularFileChunks(feed->path(), [&](std::string_view chunk) {
                        if (state->cancel) throw Cancelled{};
                        feed->feed(chunk, result->store, result->problems);
                        state->doneBytes += static_cast<qint64>(chunk.size());
                    });
                }
                feed->finish(result->store, result->problems);
                // A database keeps no item log beside it.
                if (!database::isDatabaseUrl(feed->path())) matchTests(*feed, result->store, first);
                result->feeds.push_back(std::move(feed));
            } catch (const database::DatabaseError& error) {
                result->errors << QStringLiteral("%1: %2").arg(
                    QString::fromStdString(database::redactedUrl(path.toStdString())), QString::fromUtf8(error.what()));
            } catch (const results::InputError& error) {
                result->errors << QStringLiteral("%1: %2").arg(path, QString::fromStdString(error.reason()));
            } catch (const std::bad_alloc&) {
                result->errors << QStringLiteral("%1: %2").arg(path, tr("not enough memory to read it"));
            }
        }
        if (state->cancel) throw Cancelled{};
        // Made here, what the table needs beyond the records costs the window nothing.
        result->table = prepareTable(result->store, caseFolding());
        if (state->cancel) throw Cancelled{};
        result->statsLeaveOutFlagged = leaveOutFlagged;
        result->stats.setLeaveOutFlagged(leaveOutFlagged);
        result->stats.addAll(result->store);
        result->byClass.setLeaveOutFlagged(leaveOutFlagged);
        if (result->store.files().size() >= 2) result->byClass.catchUp(result->store);
    } catch (const Cancelled&) {
        state->done = true;
        return;
    }
    const std::lock_guard<std::mutex> lock(state->ownerLock);
    state->done = true;
    if (FileLoader* owner = state->owner)
        QMetaObject::invokeMethod(
            owner,
            [owner, result, generation] {
                if (generation == owner->generation_) emit owner->finished(result);
            },
            Qt::QueuedConnection);
}

}  // namespace qvox::workbench
