#include "workbench/live_database.h"

#include <QMetaObject>
#include <chrono>
#include <memory>

#include "database/connection.h"
#include "database/results_table.h"

namespace qvox::workbench {

namespace {

// A page at a time, so that a burst of results never becomes one huge reply.
constexpr long long kPage = 2000;

}  // namespace

LiveDatabase::LiveDatabase(std::string url, Appended appended, QObject* parent)
    : QObject(parent), url_(std::move(url)), appended_(std::move(appended)) {}

LiveDatabase::~LiveDatabase() { stop(); }

void LiveDatabase::follow(long long seen) {
    stop();
    stopping_ = false;
    thread_ = std::thread([this, seen] { run(seen); });
}

void LiveDatabase::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void LiveDatabase::check() {
    {
        std::lock_guard lock(mutex_);
        checkNow_ = true;
    }
    wake_.notify_all();
}

void LiveDatabase::run(long long seen) {
    std::unique_ptr<database::Connection> db;
    bool more = false;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (!more)
                wake_.wait_for(lock, std::chrono::milliseconds(pollMs_.load()), [this] { return stopping_ || checkNow_; });
            checkNow_ = false;
            if (stopping_) return;
        }
        try {
            if (!db) db = std::make_unique<database::Connection>(url_);
            QByteArray lines, rows;
            const long long before = seen;
            seen = database::readResultsAfter(*db, seen, kPage,
                                              [&lines, &rows](std::string_view line, std::string_view itemRows) {
                                                  lines.append(line.data(), static_cast<qsizetype>(line.size()));
                                                  rows.append(itemRows.data(), static_cast<qsizetype>(itemRows.size()));
                                              });
            more = seen - before == kPage;
            if (!lines.isEmpty())
                QMetaObject::invokeMethod(
                    this, [this, lines, rows] { appended_(lines, rows); }, Qt::QueuedConnection);
        } catch (const database::DatabaseError&) {
            // Away for now (a restart, a network cut): asked again next tick.
            db.reset();
            more = false;
        }
    }
}

}  // namespace qvox::workbench
