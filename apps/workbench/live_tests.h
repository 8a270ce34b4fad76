// The item logs beside the followed results files, followed too: the test
// appends a result line and then its item rows, so a record that arrives
// live gets its finish time and form when its rows do, now or a moment later.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "results/live_match.h"
#include "results/record_store.h"
#include "workbench/file_feed.h"
#include "workbench/live_file.h"

namespace qvox::workbench {

class LiveTests : public QObject {
public:
    struct Callbacks {
        // A record shown already got its test.
        std::function<void(std::size_t record, std::int64_t finished, std::int32_t code)> found;
        // An item log was truncated or replaced: everything must be read again.
        std::function<void()> reloadNeeded;
    };

    LiveTests(Callbacks callbacks, QObject* parent = nullptr);

    // Takes over the matchers of the files just read (the feeds keep the rest).
    void adopt(std::vector<std::unique_ptr<FileFeed>>& feeds);
    void clear();
    // Records appended to one followed file, the first of them the store's
    // record `first`; returns those of them matched at once (their rows came first).
    std::vector<results::LiveTestMatch::Match> addRecords(const results::RecordStore& records, std::size_t first);
    void setPollInterval(int ms);
    void checkNow();

private:
    struct Log {
        std::string resultsPath;
        std::unique_ptr<results::LiveTestMatch> match;
        std::unique_ptr<LiveFile> live;
    };
    void report(Log& log);

    Callbacks callbacks_;
    std::vector<std::unique_ptr<Log>> logs_;
    int pollMs_ = 500;
};

}  // namespace qvox::workbench
