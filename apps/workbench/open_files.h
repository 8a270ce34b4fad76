// The files on show, followed while they are open: what other copies of the
// test append is read from where the last read stopped and handed on as new
// records; a file truncated, rewritten or replaced asks for a fresh read.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "workbench/file_feed.h"
#include "workbench/live_database.h"
#include "workbench/live_file.h"

namespace qvox::workbench {

class OpenFiles : public QObject {
public:
    struct Callbacks {
        std::function<void(results::RecordStore&& records, std::vector<FileProblem>&& problems)> appended;
        std::function<void()> reloadNeeded;
        std::function<void(const QString& path)> gone;
    };

    OpenFiles(Callbacks callbacks, QObject* parent = nullptr);

    // Follows the files just read, each from the end of its first read.
    void adopt(std::vector<std::unique_ptr<FileFeed>> feeds);
    void clear();
    QStringList paths() const;
    void setPollInterval(int ms);
    // Looks at every file now instead of waiting for a notice.
    void checkNow();

private:
    struct Followed {
        std::unique_ptr<FileFeed> feed;
        std::unique_ptr<LiveFile> live;          // a file
        std::unique_ptr<LiveDatabase> database;  // or a postgresql:// URL
    };
    void takeBytes(Followed& f, const QByteArray& bytes);

    Callbacks callbacks_;
    std::vector<std::unique_ptr<Followed>> files_;
    int pollMs_ = 500;
};

}  // namespace qvox::workbench
