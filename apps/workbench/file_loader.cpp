#include "workbench/file_loader.h"

#include <QFileInfo>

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
    for (const results::LiveTestMatch::Match& m : tests->takeMatches()) store.setTest(m.record, m.finished, m.code, m.name);
    feed.testsPath = log;
    feed.tests = std::move(tests);
}

}  // namespace

FileLoader::FileLoader(QObject* parent) : QObject(parent) {
    qRegisterMetaType<std::shared_ptr<qvox::workbench::LoadResult>>();
}

void FileLoader::start(const QStringList& paths, bool leaveOutFlagged) {
    auto progress = std::make_shared<Progress>();
    qint64 total = 0;
    for (const QString& p : paths) total += QFileInfo(p).size();
    progress->total = total;
    progress_ = progress;
    job_.start(this, [progress, paths, leaveOutFlagged](BackgroundJob::Worker& worker) {
        std::shared_ptr<LoadResult> result = read(worker, *progress, paths, leaveOutFlagged);
        if (result)
            worker.post([result](QObject* self) { emit static_cast<FileLoader*>(self)->finished(result); });
    });
}

// The results stored in a database, in finish order, page by page; the feed
// remembers the last finish number, from which the live view goes on.
void FileLoader::readDatabase(BackgroundJob::Worker& worker, Progress& progress, FileFeed& feed, LoadResult& result) {
    database::Connection db(feed.path());
    // A database keeps each result's item rows with it: they give the dates and forms.
    feed.tests = std::make_unique<results::LiveTestMatch>();
    feed.tests->feedLog(database::itemLogHeaderLine());
    constexpr long long kPage = 20000;
    for (long long before = -1; before != feed.finishSeen;) {
        if (worker.cancelled()) throw Cancelled{};
        before = feed.finishSeen;
        feed.finishSeen = database::readResultsAfter(
            db, feed.finishSeen, kPage, [&](std::string_view line, std::string_view itemRows) {
                feed.tests->feedLog(itemRows);
                const std::size_t from = result.store.size();
                feed.feed(line, result.store, result.problems);
                // Matched as they come, so that tests matched leave the matcher at once.
                for (std::size_t i = from; i < result.store.size(); ++i)
                    feed.tests->addRecord(i, result.store.identity(i), result.store.label(i), result.store.counts(i));
                progress.done += static_cast<qint64>(line.size());
            });
    }
    for (const results::LiveTestMatch::Match& m : feed.tests->takeMatches())
        result.store.setTest(m.record, m.finished, m.code, m.name);
    feed.tests->giveUpWaiting();
}

std::shared_ptr<LoadResult> FileLoader::read(BackgroundJob::Worker& worker, Progress& progress, const QStringList& paths,
                                             bool leaveOutFlagged) {
    auto result = std::make_shared<LoadResult>();
    // About 60 bytes a line, up to 20 of them the identity: one allocation
    // each for the usual class, however large.
    result->store.reserve(static_cast<std::size_t>(progress.total.load() / 55 + 16),
                          static_cast<std::size_t>(progress.total.load() / 3 + 64));
    try {
        for (const QString& path : paths) {
            auto feed = std::make_unique<FileFeed>(path.toStdString());
            const std::size_t first = result->store.size();
            try {
                if (database::isDatabaseUrl(feed->path())) {
                    readDatabase(worker, progress, *feed, *result);
                } else {
                    feed->identity = identityOf(path);
                    results::readRegularFileChunks(feed->path(), [&](std::string_view chunk) {
                        if (worker.cancelled()) throw Cancelled{};
                        feed->feed(chunk, result->store, result->problems);
                        progress.done += static_cast<qint64>(chunk.size());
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
        if (worker.cancelled()) throw Cancelled{};
        // Made here, what the table needs beyond the records costs the window nothing.
        result->table = prepareTable(result->store);
        if (worker.cancelled()) throw Cancelled{};
        result->statsLeaveOutFlagged = leaveOutFlagged;
        result->stats.setLeaveOutFlagged(leaveOutFlagged);
        result->stats.addAll(result->store);
        result->byClass.setLeaveOutFlagged(leaveOutFlagged);
        if (result->store.files().size() >= 2) result->byClass.catchUp(result->store);
    } catch (const Cancelled&) {
        return nullptr;
    }
    return result;
}

}  // namespace qvox::workbench
