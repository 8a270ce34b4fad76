// Follows the results in a PostgreSQL database (a postgresql:// URL opened in
// the window) as servers store new ones: a thread of its own asks every half
// second for the results after the last one seen, and hands their lines to
// the window's thread in finish order. Finish numbers have no gaps and are
// handed out in commit order (docs/database.md), so "after the last one seen"
// misses none. A database that cannot be reached is asked again on the next
// tick; the window does not wait on it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "workbench/background.h"

namespace qvox::workbench {

class LiveDatabase : public QObject {
public:
    // appended: the new result lines, and the item-log rows of those results.
    using Appended = std::function<void(const QByteArray& lines, const QByteArray& itemRows)>;
    LiveDatabase(std::string url, Appended appended, QObject* parent = nullptr);
    ~LiveDatabase() override;

    // Starts following after finish number `seen`, the last one already read.
    void follow(long long seen);
    void stop();
    void setPollInterval(int ms) { *pollMs_ = ms; }
    // Asks now instead of at the next tick.
    void check();

private:
    std::string url_;
    Appended appended_;
    std::shared_ptr<std::atomic<int>> pollMs_ = std::make_shared<std::atomic<int>>(500);
    BackgroundJob job_;
};

}  // namespace qvox::workbench
