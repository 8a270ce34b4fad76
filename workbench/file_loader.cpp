#include "workbench/file_loader.h"

#include <QFileInfo>
#include <QMetaObject>

#include "database/connection.h"
#include "database/results_table.h"
#include "results/file_input.h"
#include "results/test_match.h"

namespace qvox::workbench {

namespace {

struct Cancelled {};

// Dates and forms are an addition to the records: an item log that cannot
// be read leaves them unknown, and the records are shown all the same.
void matchTests(const std::string& resultsPath, RecordStore& store, std::size_t first) {
    try {
        const results::LoggedTests logged = results::loggedTestsBeside(resultsPath);
        if (logged.tests().empty()) return;
        results::TestMatcher matcher(logged.tests());
        for (std::size_t i = first; i < store.size(); ++i)
            if (const results::LoggedTest* test = matcher.match(store.identity(i), store.label(i), store.counts(i)))
                store.setTest(i, results::utcSeconds(test->finishedUtc).value_or(-1), test->code);
    } catch (const results::InputError&) {
    }
}

}  // namespace

FileLoader::FileLoader(QObject* parent) : QObject(parent) {
    qRegisterMetaType<std::shared_ptr<qvox::workbench::LoadResult>>();
}

FileLoader::~FileLoader() {
    cancel();
}

void FileLoader::cancel() {
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
    cancel_ = false;
}

void FileLoader::start(const QStringList& paths) {
    cancel();
    done_ = false;
    done_bytes_ = 0;
    qint64 total = 0;
    for (const QString& p : paths) total += QFileInfo(p).size();
    total_bytes_ = total;
    const unsigned generation = ++generation_;
    worker_ = std::thread([this, paths, generation] { run(paths, generation); });
}

// The results stored in a database, in finish order, page by page; the feed
// remembers the last finish number, from which the live view goes on.
void FileLoader::readDatabase(FileFeed& feed, LoadResult& result) {
    database::Connection db(feed.path());
    constexpr long long kPage = 20000;
    for (long long before = -1; before != feed.finishSeen;) {
        if (cancel_) throw Cancelled{};
        before = feed.finishSeen;
        feed.finishSeen = database::readResultsAfter(db, feed.finishSeen, kPage, [&](std::string_view line) {
            feed.feed(line, result.store, result.problems);
            done_bytes_ += static_cast<qint64>(line.size());
        });
    }
}

void FileLoader::run(QStringList paths, unsigned generation) {
    auto result = std::make_shared<LoadResult>();
    // About 60 bytes a line, up to 20 of them the identity: one allocation
    // each for the usual class, however large.
    result->store.reserve(static_cast<std::size_t>(total_bytes_.load() / 55 + 16),
                          static_cast<std::size_t>(total_bytes_.load() / 3 + 64));
    try {
        for (const QString& path : paths) {
            auto feed = std::make_unique<FileFeed>(path.toStdString());
            const std::size_t first = result->store.size();
            try {
                if (database::isDatabaseUrl(feed->path())) {
                    readDatabase(*feed, *result);
                } else {
                    feed->identity = identityOf(path);
                    results::readFileChunks(feed->path(), [&](std::string_view chunk) {
                        if (cancel_) throw Cancelled{};
                        feed->feed(chunk, result->store, result->problems);
                        done_bytes_ += static_cast<qint64>(chunk.size());
                    });
                }
                feed->finish(result->store, result->problems);
                // A database keeps no item log beside it.
                if (!database::isDatabaseUrl(feed->path())) matchTests(feed->path(), result->store, first);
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
    } catch (const Cancelled&) {
        done_ = true;
        return;
    }
    done_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, result, generation] {
            if (generation == generation_) emit finished(result);
        },
        Qt::QueuedConnection);
}

}  // namespace qvox::workbench
