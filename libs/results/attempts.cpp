/*
 * Decides which tests are retakes and which rows to keep. A test is told apart by a key made of
 * its code and texts, and a name is turned into a taker key. RetakeFinder answers row by row
 * whether a test's name came with an earlier test. AttemptRows first learns each log's last test
 * per name, then passes the logs in the same order.
 */
#include "results/attempts.h"

#include "engine/taker_key.h"

namespace qvox::results {

std::string attemptName(std::string_view loggedIdentity) {
    return takerKey(typedIdentity(loggedIdentity));
}

bool FirstAttempts::isRetake(const RecordFields& record, const LoggedTest* test) {
    if (test && test->typedName) return isRetake(test->identity);
    return isRetake(loggedIdentity(record.identity));
}

void testKey(std::string& key, const ItemResponse& r) {
    // The NUL bytes between fields keep apart tests whose texts only split differently, such as a
    // word list "ab" with a time "c" against "a" with "bc". assign() reuses the key's buffer from
    // row to row.
    key.assign(std::to_string(r.code)).append(1, '\0').append(r.wordList).append(1, '\0');
    key.append(r.finishedUtc).append(1, '\0').append(r.identity).append(1, '\0').append(r.testId);
}

bool RetakeFinder::isRetake(const ItemResponse& r) {
    // Rows of the test already looked at repeat its answer without building the key again.
    if ((r.changedTexts & kTestKeyTexts) == 0 && r.code == lastCode_) return last_;
    testKey(key_, r);
    lastCode_ = r.code;
    const auto [at, fresh] = tests_.try_emplace(key_, false);
    // Only a test's first sight asks the names set, so a test met again later keeps its first
    // answer instead of calling itself a retake.
    if (fresh) at->second = !names_.insert(attemptName(r.identity)).second;
    return last_ = at->second;
}

void RetakeFinder::endOfFile() {
    tests_.clear();
    names_.clear();
    lastCode_ = -1;
}

const std::string& AttemptRows::keyOf(const ItemResponse& r) {
    testKey(key_, r);
    keyCode_ = r.code;
    keyMade_ = true;
    return key_;
}

bool AttemptRows::newTest(const ItemResponse& r) const {
    return !keyMade_ || (r.changedTexts & kTestKeyTexts) != 0 || r.code != keyCode_;
}

void AttemptRows::learn(const ItemResponse& r) {
    // Growing latest_ here gives even an empty log its map, so passFile_ later reaches the same
    // log that learnFile_ did.
    if (latest_.size() <= learnFile_) latest_.resize(learnFile_ + 1);
    // A later test of a name overwrites its entry, so the map ends holding each name's last test.
    if (newTest(r)) latest_[learnFile_][attemptName(r.identity)] = keyOf(r);
}

void AttemptRows::endOfLearning() {
    if (latest_.size() <= learnFile_) latest_.resize(learnFile_ + 1);
    ++learnFile_;
    keyMade_ = false;
}

bool AttemptRows::keeps(const ItemResponse& r) {
    if (which_ == Attempts::All) return true;
    // Rows of one test share its first row's decision, so leftOut_ counts tests, not rows.
    if (!newTest(r)) return lastKept_;
    const std::string& key = keyOf(r);
    if (which_ == Attempts::First) {
        lastKept_ = !first_.isRetake(r);
    } else if (passFile_ < latest_.size()) {
        const auto at = latest_[passFile_].find(attemptName(r.identity));
        // A row is kept when its name was never learnt or this test is the name's last.
        lastKept_ = at == latest_[passFile_].end() || at->second == key;
    } else {
        lastKept_ = true;  // a log not learnt: nothing to leave out
    }
    if (!lastKept_) ++leftOut_;
    return lastKept_;
}

const ItemResponse* AttemptRows::passOn(const ItemResponse& r, bool keep) {
    if (!keep) {
        dropped_ = true;
        return nullptr;
    }
    if (!dropped_) return &r;
    dropped_ = false;
    copy_ = r;
    // Setting every bit marks every text as changed. The pointer returned is to copy_, which the
    // next such row overwrites.
    copy_.changedTexts = ~0u;
    return &copy_;
}

void AttemptRows::endOfFile() {
    first_.endOfFile();
    ++passFile_;
    keyMade_ = false;
    // Set so that the first kept row of the next file is also given on with all its texts marked.
    dropped_ = true;
}

}  // namespace qvox::results
