// Retakes: which tests are a name's first attempt and which its latest, in
// one file (a class). A name is the one the taker typed where the item log
// keeps it, else the result line's, as its taker key (engine/taker_key.h); two
// tests of one name are two attempts even when they finished in the same
// second, since tests are told apart by their test id.
//
//   FirstAttempts seen;                     // records of a results file, in file order
//   if (seen.isRetake(record, matcher.match(...))) ...;
//
//   AttemptRows rows(Attempts::Latest);     // rows of item logs
//   for each log: rows.learn(row) for each row, then rows.endOfLearning();
//   for each log: rows.pass(row) for each row (nullptr: left out), then rows.endOfFile();
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "results/item_log.h"
#include "results/record.h"
#include "results/test_match.h"

namespace qvox::results {

enum class Attempts { All, First, Latest };

// The key attempts are counted by (engine/taker_key.h), from a name as the
// item log's reader gives it (loggedIdentity() of a record's bytes).
std::string attemptName(std::string_view loggedIdentity);

// The texts that tell a test's rows from the next test's, and the key made
// of them with the code.
inline constexpr unsigned kTestKeyTexts = kTextFinished | kTextIdentity | kTextWordList | kTextTestId;
void testKey(std::string& key, const ItemResponse& r);

// Records in file order: whether a record's name came before in its file.
class FirstAttempts {
public:
    bool isRetake(std::string_view loggedIdentity) { return !names_.insert(attemptName(loggedIdentity)).second; }
    // A record with the test its item log holds for it (nullptr: none): by
    // the name as typed where the log keeps it, else by the line's.
    bool isRetake(const RecordFields& record, const LoggedTest* test);
    void endOfFile() { names_.clear(); }

private:
    std::unordered_set<std::string> names_;
};

// Which tests of a log are retakes: a test whose name came with another
// test before it in the same log. Asked for every row, in order.
class RetakeFinder {
public:
    bool isRetake(const ItemResponse& response);
    void endOfFile();

private:
    std::unordered_map<std::string, bool> tests_;
    std::unordered_set<std::string> names_;
    std::string key_;
    std::int32_t lastCode_ = -1;
    bool last_ = false;
};

// The rows of item logs of the attempts asked for. A row given on after
// rows were left out names all its texts (changedTexts), so that no reader
// takes it for the test of the row before it. Latest needs every row of the
// logs once before (learn), since a later test of a name makes an earlier
// one a retake.
class AttemptRows {
public:
    explicit AttemptRows(Attempts which) : which_(which) {}
    bool learns() const noexcept { return which_ == Attempts::Latest; }
    void learn(const ItemResponse& r);
    void endOfLearning();
    // The row to count, or nullptr.
    const ItemResponse* pass(const ItemResponse& r) { return passOn(r, keeps(r)); }
    // Or in two steps, where rows are also left out for another reason:
    // keeps() must see every row, in order.
    bool keeps(const ItemResponse& r);
    const ItemResponse* passOn(const ItemResponse& r, bool keep);
    void endOfFile();
    // Tests left out so far.
    std::int64_t retakesLeftOut() const noexcept { return leftOut_; }

private:
    // Whether the row begins another test than the row before: its texts or code change.
    bool newTest(const ItemResponse& r) const;
    const std::string& keyOf(const ItemResponse& r);

    Attempts which_;
    RetakeFinder first_;
    std::vector<std::unordered_map<std::string, std::string>> latest_;  // per log: name -> its last test's key
    std::size_t learnFile_ = 0, passFile_ = 0;
    std::string key_;
    std::int32_t keyCode_ = -1;
    bool keyMade_ = false;
    bool lastKept_ = true;
    std::int64_t leftOut_ = 0;
    ItemResponse copy_;
    bool dropped_ = false;
};

}  // namespace qvox::results
