// The store is a test's one truth: its state is rebuilt from the code and the
// answers the store gives back by running the engine again (or by going on
// with a kept run made from exactly those answers, see ReplayCache), which
// gives the same form, gauges, scores and record as the desktop run with the
// same answers.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/store.h"
#include "server/word_file_cache.h"

namespace qvox::server {

// The identity as the result record holds it (Windows-1252, '?' for what the
// code page lacks, controls made blanks), back in UTF-8 for showing.
std::string recordedIdentity(const std::string& identityUtf8);
// The identity as typed, kept as the item log keeps it (controls made
// blanks, cut where the record is cut): what a page shows the taker.
std::string typedIdentity(const std::string& identityUtf8);

// The item log's test id of a stored test: derived from its token by a
// one-way hash, so that a finish tried again writes the same rows, and the
// log, which researchers pass on, does not give the token away.
std::string testIdForToken(const std::string& token);

struct ReplayedTest {
    // The gauges as the desktop shows them, index = level (0 pseudo-words).
    std::array<std::int32_t, 6> gauges{};
    // While the test runs: the words of the next set, in the order shown (UTF-8).
    int nextSet = 1;
    std::vector<std::string> words;
    // Once all 20 sets are in.
    bool finished = false;
    std::int64_t raw = 0;
    std::int64_t adjusted = 0;
    unsigned flags = 0;  // the engine's ScoreFlag bits
    FinishedTest saved;  // the result line and item rows, byte for byte
};

// The runs of tests in progress, kept between their sets so that a set is
// run on the state the sets before it left, not the whole test again. An
// entry is only ever the state after the very sets the store has just given
// back (each compared in full), so a test whose sets differ from the entry's
// is run from its start as before: the store stays the one truth, and any
// process may answer any request. Holds the most recently used `capacity`
// runs, some 13 KB each.
class ReplayCache {
public:
    explicit ReplayCache(std::size_t capacity = 128);
    ~ReplayCache();
    ReplayCache(const ReplayCache&) = delete;
    ReplayCache& operator=(const ReplayCache&) = delete;

    struct Entry;
    // The entry of the test, taken out (so that no other request uses it
    // meanwhile), or nothing.
    std::unique_ptr<Entry> take(const std::string& token);
    void keep(const std::string& token, std::unique_ptr<Entry> entry);

private:
    std::size_t capacity_;
    std::mutex mutex_;
    unsigned long long uses_ = 0;
    std::unordered_map<std::string, std::pair<std::unique_ptr<Entry>, unsigned long long>> entries_;
};

// Replays the first `sets` sets of the test (all of them when sets < 0) on a
// fresh run over the word file. Throws the engine's errors when the word file
// cannot be read. A test whose sets were removed is its summary (and has no
// bytes to save: it was saved). With a cache, a test in progress replayed to
// its last set continues the run the cache holds when it fits.
ReplayedTest replay(WordFileCache& words, const StoredTest& test, int sets = -1, ReplayCache* cache = nullptr);

// A finished test as its summary holds it.
ReplayedTest fromSummary(const TestSummary& summary);

// The engine's flags of the yes counts (a stored summary keeps the counts;
// the flags always come from them).
unsigned flagsOf(const std::array<std::int32_t, 6>& yes);
// The yes counts as the stores keep them, "3 18 15 10 6 2" (pseudo-words
// first), and back; nothing for a text that is not six numbers.
std::string yesCountsText(const std::array<std::int32_t, 6>& yes);
std::optional<std::array<std::int32_t, 6>> yesCountsOf(std::string_view text);

}  // namespace qvox::server
