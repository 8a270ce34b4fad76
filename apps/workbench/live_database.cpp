#include "workbench/live_database.h"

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

LiveDatabase::~LiveDatabase() = default;

void LiveDatabase::stop() {
    job_.cancel();
}

void LiveDatabase::check() {
    job_.wake();
}

void LiveDatabase::follow(long long seen) {
    job_.start(this, [url = url_, pollMs = pollMs_, seen](BackgroundJob::Worker& worker) mutable {
        std::unique_ptr<database::Connection> db;
        bool more = false;
        for (;;) {
            if (!more && !worker.waitFor(std::chrono::milliseconds(pollMs->load()))) return;
            if (worker.cancelled()) return;
            try {
                if (!db) db = std::make_unique<database::Connection>(url);
                QByteArray lines, rows;
                long long delivered = 0;  // finish numbers may have gaps: a full page is counted, not subtracted
                seen = database::readResultsAfter(
                    *db, seen, kPage, [&lines, &rows, &delivered](std::string_view line, std::string_view itemRows) {
                        lines.append(line.data(), static_cast<qsizetype>(line.size()));
                        rows.append(itemRows.data(), static_cast<qsizetype>(itemRows.size()));
                        ++delivered;
                    });
                more = delivered == kPage;
                if (!lines.isEmpty())
                    worker.post([lines, rows](QObject* self) { static_cast<LiveDatabase*>(self)->appended_(lines, rows); });
            } catch (const database::DatabaseError&) {
                // Away for now (a restart, a network cut): asked again next tick.
                db.reset();
                more = false;
            }
        }
    });
}

}  // namespace qvox::workbench
