/*
 * Follows the files and database sources a load has read and passes on what is appended to them
 * later. adopt takes the feeds of a finished read and gives each either a LiveDatabase, for
 * database URLs, or a LiveFile poller. Both routes send their new bytes to takeBytes, which parses
 * them through the feed and hands the records and problems to the appended callback. When a
 * follower resets, or the new bytes continue an unfinished line, a full reload is requested
 * instead, deferred to the event loop. pollMs_ is kept so that followers adopted later get the
 * current interval.
 */
#include "workbench/open_files.h"

#include <QTimer>

#include "database/connection.h"

namespace qvox::workbench {

// Any of the callbacks may be empty; each one is checked before it is called.
OpenFiles::OpenFiles(Callbacks callbacks, QObject* parent) : QObject(parent), callbacks_(std::move(callbacks)) {}

// Clears first, so the old followers stop before the new ones start. The raw pointer captured by
// the callbacks stays valid while files_ holds the Followed: it lives on the heap in a unique_ptr,
// so it does not move when the vector grows. A file follower is given the identity, the bytes
// already read and the sample from the load, so it resumes where the read stopped.
void OpenFiles::adopt(std::vector<std::unique_ptr<FileFeed>> feeds) {
    clear();
    for (auto& feed : feeds) {
        auto f = std::make_unique<Followed>();
        Followed* raw = f.get();
        f->feed = std::move(feed);
        if (database::isDatabaseUrl(raw->feed->path())) {
            f->database = std::make_unique<LiveDatabase>(
                raw->feed->path(),
                [this, raw](const QByteArray& bytes, const QByteArray& itemRows) {
                    // A result and its item rows come together: the rows first, so that the record finds its test.
                    if (raw->feed->tests)
                        raw->feed->tests->feedLog(
                            std::string_view(itemRows.constData(), static_cast<std::size_t>(itemRows.size())));
                    takeBytes(*raw, bytes);
                },
                this);
            f->database->setPollInterval(pollMs_);
            files_.push_back(std::move(f));
            raw->database->follow(raw->feed->finishSeen);
            continue;
        }
        LiveFile::Callbacks cb;
        cb.appended = [this, raw](const QByteArray& bytes) { takeBytes(*raw, bytes); };
        // A fresh read replaces these objects: leave the callback first.
        cb.reset = [this] {
            QTimer::singleShot(0, this, [this] {
                if (callbacks_.reloadNeeded) callbacks_.reloadNeeded();
            });
        };
        cb.gone = [this, raw] {
            if (callbacks_.gone) callbacks_.gone(QString::fromStdString(raw->feed->path()));
        };
        f->live = std::make_unique<LiveFile>(QString::fromStdString(f->feed->path()), std::move(cb), this);
        f->live->setPollInterval(pollMs_);
        files_.push_back(std::move(f));
        raw->live->follow(raw->feed->identity, static_cast<qint64>(raw->feed->bytesRead()), raw->feed->sample);
    }
}

// Stops every follower before files_.clear() destroys them, so no poll calls back into an object
// that is already gone.
void OpenFiles::clear() {
    for (auto& f : files_) {
        if (f->live) f->live->stop();
        if (f->database) f->database->stop();
    }
    files_.clear();
}

QStringList OpenFiles::paths() const {
    QStringList list;
    for (const auto& f : files_) list << QString::fromStdString(f->feed->path());
    return list;
}

// Stored for followers adopted later and applied to those followed now.
void OpenFiles::setPollInterval(int ms) {
    pollMs_ = ms;
    for (auto& f : files_) {
        if (f->live) f->live->setPollInterval(ms);
        if (f->database) f->database->setPollInterval(ms);
    }
}

// Makes each follower check at once instead of waiting for its next poll.
void OpenFiles::checkNow() {
    for (auto& f : files_) {
        if (f->live) f->live->check();
        if (f->database) f->database->check();
    }
}

// New bytes that continue a line already counted cannot be parsed alone. The live file is stopped
// so no more bytes arrive, and a full reload is asked for from the event loop. Otherwise the bytes
// are parsed into a new store whose indices start at 0. Those indices are what addRecord and
// setTest use. The callback runs only when records or problems came, and both are moved into it.
void OpenFiles::takeBytes(Followed& f, const QByteArray& bytes) {
    if (f.feed->continuesFinishedLine()) {
        // The first read counted an unfinished last line; these bytes belong to it.
        if (f.live) f.live->stop();
        QTimer::singleShot(0, this, [this] {
            if (callbacks_.reloadNeeded) callbacks_.reloadNeeded();
        });
        return;
    }
    results::RecordStore records;
    std::vector<FileProblem> problems;
    f.feed->feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), records, problems);
    if (f.feed->tests) {
        // A database's records: their tests came with them (a file's come through LiveTests).
        for (std::size_t i = 0; i < records.size(); ++i)
            f.feed->tests->addRecord(i, records.identity(i), records.label(i), records.counts(i));
        for (const results::LiveTestMatch::Match& m : f.feed->tests->takeMatches())
            records.setTest(m.record, m.finished, m.code);
        f.feed->tests->giveUpWaiting();
    }
    if ((records.size() > 0 || !problems.empty()) && callbacks_.appended)
        callbacks_.appended(std::move(records), std::move(problems));
}

}  // namespace qvox::workbench
