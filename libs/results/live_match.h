// The finish time and form of records that arrive while a results file is
// followed, from the item log beside it, which grows too. The test appends
// the result line first and the item rows after it, so a record often comes
// before its test: it waits, and is matched when the rows arrive.
//
//   LiveTestMatch live;
//   live.feedLog(bytes of the item log, as they come);
//   live.addRecord(index, identity, label, counts);   // in file order
//   for (const auto& m : live.takeMatches()) ... m.record, m.finished, m.code
//
// On what is there at any moment the matching is TestMatcher's (identity,
// word list and yes counts; in the order of both files, so that retakes and
// tests without a result line stay right). A record waits for its test only
// until a later record is matched; tests finishing together may come in
// another order in the two files (kMatchWindow).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/scoring.h"
#include "results/item_log.h"

namespace qvox::results {

class LiveTestMatch {
public:
    struct Match {
        std::size_t record = 0;     // the index addRecord was given
        std::int64_t finished = -1;  // seconds since 1970 UTC; -1 when the log's time is not one
        std::int32_t code = 0;
        std::string name;    // the name as the log keeps it (as typed in logs with test ids)
        std::string testId;  // empty in logs of the first form
    };
    // Records waiting for their rows beyond this many are given up, oldest first.
    static constexpr std::size_t kMostWaiting = 1000;

    LiveTestMatch();
    LiveTestMatch(const LiveTestMatch&) = delete;
    LiveTestMatch& operator=(const LiveTestMatch&) = delete;

    // The item log's bytes in order, from its first. Rows the reader refuses
    // are left out; a file that is not an item log matches nothing.
    void feedLog(std::string_view bytes);
    std::uint64_t logBytes() const noexcept { return logBytes_; }
    bool isItemLog() const noexcept { return reader_.isItemLog(); }

    // The next record of the results file; record is the caller's index for it.
    void addRecord(std::size_t record, std::string_view identity, std::string_view label, const LevelCounts& counts);
    // The matches found since the last call, in the order found.
    std::vector<Match> takeMatches();
    std::size_t waiting() const noexcept { return waiting_.size(); }
    // Gives up the records waiting: where a record and its rows are stored
    // together (a database), rows never come later.
    void giveUpWaiting() { waiting_.clear(); }

private:
    // time, identity, code, list, test id
    using TestKey = std::tuple<std::string, std::string, std::int32_t, std::string, std::string>;
    using QueueKey = std::tuple<std::string, std::string, LevelCounts>;              // identity, list, yes
    struct Test {
        std::map<TestKey, std::size_t>::iterator key;
        LevelCounts yes{};
        LevelCounts queued{};  // the yes counts it is queued under
        bool inQueue = false;
        bool gone = false;  // behind the last match: never matched any more
    };
    struct Waiting {
        std::size_t record;
        QueueKey key;
    };
    void take(const ItemResponse& response);
    void unqueue(std::size_t test);
    void requeue(std::size_t test);
    bool tryMatch(const Waiting& record);
    void forgetBehind();

    std::unique_ptr<ItemLogReader> readerOwner_;
    ItemLogReader& reader_;
    std::uint64_t logBytes_ = 0;
    std::map<TestKey, std::size_t> index_;
    std::vector<Test> tests_;
    std::map<QueueKey, std::set<std::size_t>> queues_;
    std::vector<std::size_t> touched_;
    std::size_t after_ = 0;      // tests before this one are behind the last match
    std::size_t forgotten_ = 0;  // tests before this one are forgotten
    std::deque<Waiting> waiting_;
    std::vector<Match> matches_;
};

}  // namespace qvox::results
