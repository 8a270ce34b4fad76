/*
 * Keeps one LiveFile per item log that lies beside a followed results file, feeds each new chunk
 * of that log to its LiveTestMatch and reports matches through found. adopt() replaces the whole
 * set after each full read; addRecords() registers records that arrived in results files, so that
 * the matchers can pair them with rows already seen or still to come.
 */
#include "workbench/live_tests.h"

#include <QTimer>

namespace qvox::workbench {

LiveTests::LiveTests(Callbacks callbacks, QObject* parent) : QObject(parent), callbacks_(std::move(callbacks)) {}

void LiveTests::adopt(std::vector<std::unique_ptr<FileFeed>>& feeds) {
    clear();
    for (auto& feed : feeds) {
        // A database's matcher stays with its feed: its rows come with its results.
        if (!feed->tests || feed->testsPath.empty()) continue;
        // raw stays valid inside the callbacks because each Log lives on the heap; a growing
        // vector moves only the owning pointers.
        auto log = std::make_unique<Log>();
        Log* raw = log.get();
        log->resultsPath = feed->path();
        // The matcher leaves the feed here, which leaves the feed holding a null pointer.
        log->match = std::move(feed->tests);
        LiveFile::Callbacks cb;
        cb.appended = [this, raw](const QByteArray& bytes) {
            raw->match->feedLog(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
            report(*raw);
        };
        // A fresh read replaces these objects: leave the callback first.
        cb.reset = [this] {
            QTimer::singleShot(0, this, [this] {
                if (callbacks_.reloadNeeded) callbacks_.reloadNeeded();
            });
        };
        log->live = std::make_unique<LiveFile>(QString::fromStdString(feed->testsPath), std::move(cb), this);
        log->live->setPollInterval(pollMs_);
        // Following starts at the matcher's logBytes(), so no row already fed is fed again.
        log->live->follow(feed->testsIdentity, static_cast<qint64>(log->match->logBytes()),
                          std::move(feed->testsSample));
        logs_.push_back(std::move(log));
    }
}

void LiveTests::clear() {
    // Each follower stops before its Log, and with it the follower, is destroyed.
    for (auto& log : logs_) log->live->stop();
    logs_.clear();
}

void LiveTests::report(Log& log) {
    for (const results::LiveTestMatch::Match& m : log.match->takeMatches())
        if (callbacks_.found) callbacks_.found(m.record, m.finished, m.code);
}

std::vector<results::LiveTestMatch::Match> LiveTests::addRecords(const results::RecordStore& records, std::size_t first) {
    std::vector<results::LiveTestMatch::Match> matches;
    // Record i of the batch is store record first + i, and it goes only to the matchers whose
    // results file it came from.
    for (std::size_t i = 0; i < records.size(); ++i)
        for (auto& log : logs_)
            if (log->resultsPath == records.file(i))
                log->match->addRecord(first + i, records.identity(i), records.label(i), records.counts(i));
    // Collects the matches of every log, not only those of the logs just fed.
    for (auto& log : logs_)
        for (const results::LiveTestMatch::Match& m : log->match->takeMatches()) matches.push_back(m);
    return matches;
}

void LiveTests::setPollInterval(int ms) {
    // Kept so that logs adopted later get the same interval.
    pollMs_ = ms;
    for (auto& log : logs_) log->live->setPollInterval(ms);
}

void LiveTests::checkNow() {
    for (auto& log : logs_) log->live->check();
}

}  // namespace qvox::workbench
