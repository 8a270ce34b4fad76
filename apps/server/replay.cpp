/*
 * Rebuilds a test's state from what the store keeps by replaying its stored answer sets through a
 * TestRun with a silent observer that writes no files. The result is either the gauges and next
 * words of a test in progress, or the scores, result line and item rows of a finished one; a saved
 * test whose sets were removed comes back from its summary alone. For a test in progress,
 * ReplayCache keeps the run between requests, keyed by token, so a request only answers the sets
 * added since, and Entry::fits checks that the kept run still matches the stored first sets.
 * Helpers for identity text, test ids and the six yes counts as text sit alongside.
 */
#include "server/replay.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "engine/codepage.h"
#include "engine/identity.h"
#include "engine/item_log.h"
#include "engine/silent_observer.h"
#include "engine/test_run.h"
#include "engine/bands.h"
#include "engine/scoring.h"
#include "results/forms.h"
#include "server/credentials.h"

namespace qvox::server {

std::string recordedIdentity(const std::string& identityUtf8) {
    return codepage::toUtf8(blankControls(codepage::fromUtf8(identityUtf8)));
}

std::string typedIdentity(const std::string& identityUtf8) {
    std::string typed = recordedTypedIdentity(identityUtf8);
    // An empty typed identity falls back to the recorded one.
    return typed.empty() ? recordedIdentity(identityUtf8) : typed;
}

std::string testIdForToken(const std::string& token) {
    unsigned char hash[8];
    static constexpr unsigned char kContext[] = "q_vox test id";
    // An 8-byte BLAKE2b hash of the token, keyed with the context string minus its terminating
    // null, as 16 hex characters; the same token always gives the same id.
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       kContext, sizeof kContext - 1);
    return hex(hash, sizeof hash);
}

unsigned flagsOf(const std::array<std::int32_t, 6>& yes) {
    LevelCounts counts{};
    // The six counts are copied into LevelCounts so the flags come from the same scoring used for
    // a run.
    std::copy(yes.begin(), yes.end(), counts.begin());
    return scoreCounts(counts).flags;
}

// For example {3, 0, 12, 5, 1, 9} gives "3 0 12 5 1 9", which yesCountsOf reads back.
std::string yesCountsText(const std::array<std::int32_t, 6>& yes) {
    std::string text;
    for (const std::int32_t count : yes) {
        if (!text.empty()) text.push_back(' ');
        text += std::to_string(count);
    }
    return text;
}

// Accepts exactly six integers, each followed by one space or comma except the last, with nothing
// after: "3,0 12,5 1,9" parses; "3 0 12", "3  0 12 5 1 9" and a trailing space all give nullopt.
std::optional<std::array<std::int32_t, 6>> yesCountsOf(std::string_view text) {
    std::array<std::int32_t, 6> yes{};
    for (std::size_t i = 0; i < yes.size(); ++i) {
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), yes[i]);
        if (ec != std::errc() || end == text.data()) return std::nullopt;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        if (i + 1 < yes.size()) {
            if (text.empty() || (text.front() != ' ' && text.front() != ',')) return std::nullopt;
            text.remove_prefix(1);
        }
    }
    if (!text.empty()) return std::nullopt;
    return yes;
}

ReplayedTest fromSummary(const TestSummary& summary) {
    ReplayedTest out;
    out.finished = true;
    // One past the last set, so no further set is asked for.
    out.nextSet = kSetsPerTest + 1;
    std::copy(summary.yes.begin(), summary.yes.end(), out.gauges.begin());
    out.raw = summary.raw;
    out.adjusted = summary.adjusted;
    out.flags = summary.flags;
    out.saved.summary = summary;
    return out;
}

namespace {

// The list the test started with, even if the file has changed since (a
// test from before lists were kept: the file as it is).
std::shared_ptr<const WordList> listOf(WordFileCache& words, const StoredTest& test) {
    std::shared_ptr<const WordList> list = test.wordList.empty() ? nullptr : words.listFor(test.wordList);
    if (!list) list = words.list();
    return list;
}

void startRun(TestRun& run, const WordList& list, std::int32_t code) {
    run.start(code, std::string(kWordListLabel), list);
    run.nextWord();
}

void answerSets(TestRun& run, const std::vector<SetAnswers>& sets, std::size_t from, std::size_t to) {
    for (std::size_t s = from; s < to; ++s) {
        const SetAnswers& set = sets[s];
        for (int i = 0; i < kAnswersPerSet; ++i) {
            // Any answer byte other than 'y' counts as no; each answer carries its reaction time.
            if (set.answers[static_cast<std::size_t>(i)] == 'y') run.answerYes(set.rtMs[static_cast<std::size_t>(i)]);
            else run.answerNo(set.rtMs[static_cast<std::size_t>(i)]);
        }
    }
}

// A test in progress after `count` sets: its gauges and its next set's words.
ReplayedTest runningState(const TestRun& run, int count) {
    ReplayedTest out;
    std::copy(run.gaugeValues().begin(), run.gaugeValues().end(), out.gauges.begin());
    out.nextSet = count + 1;
    // The run shows a set from its last item to its first.
    const auto& items = run.currentSet();
    for (auto it = items.rbegin(); it != items.rend(); ++it) out.words.push_back(codepage::toUtf8(wordText(*it)));
    return out;
}

// Equal bodies are not enough: a set answered again at another time makes a cached run stale.
bool sameSet(const SetAnswers& a, const SetAnswers& b) { return a.sameBody(b) && a.answeredAt == b.answeredAt; }

}  // namespace

// A run that never finishes here: the last set is always replayed in full,
// with the clock that dates the test.
struct ReplayCache::Entry {
    Entry(const StoredTest& test, const std::string& wordFile)
        : observer(codepage::fromUtf8(test.identity), test.identity),
          run(observer, RunPaths{wordFile, {}, {}, kResultsLockWait, [] { return std::chrono::system_clock::time_point{}; },
                                 {}}),
          code(test.code),
          identity(test.identity),
          wordList(test.wordList) {}

    // Made from this test, with what the store gives as its first sets.
    bool fits(const StoredTest& test) const {
        // A run with more sets than the store now holds, or from another code, identity or list,
        // cannot be continued.
        if (code != test.code || identity != test.identity || wordList != test.wordList || sets.size() > test.sets.size())
            return false;
        for (std::size_t i = 0; i < sets.size(); ++i)
            if (!sameSet(sets[i], test.sets[i])) return false;
        return true;
    }

    SilentObserver observer;
    TestRun run;
    std::int32_t code;
    std::string identity;
    std::string wordList;
    std::vector<SetAnswers> sets;  // the sets run so far
};

// At least one slot, so keep always has room for the entry it is given.
ReplayCache::ReplayCache(std::size_t capacity) : capacity_(std::max<std::size_t>(1, capacity)) {}
ReplayCache::~ReplayCache() = default;

// The entry leaves the map while in use, so two requests for one token never drive the same run;
// the other builds its own.
std::unique_ptr<ReplayCache::Entry> ReplayCache::take(const std::string& token) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(token);
    if (it == entries_.end()) return nullptr;
    std::unique_ptr<Entry> entry = std::move(it->second.first);
    entries_.erase(it);
    return entry;
}

void ReplayCache::keep(const std::string& token, std::unique_ptr<Entry> entry) {
    std::unique_ptr<Entry> dropped;  // destroyed after the lock is let go
    std::lock_guard lock(mutex_);
    auto it = entries_.find(token);
    if (it != entries_.end()) {
        dropped = std::move(it->second.first);  // another request's run of the same test
    } else {
        // Evicts the entry with the smallest use stamp, the one kept longest ago, by a linear
        // scan.
        if (entries_.size() >= capacity_) {
            auto oldest = entries_.begin();
            for (auto at = entries_.begin(); at != entries_.end(); ++at)
                if (at->second.second < oldest->second.second) oldest = at;
            dropped = std::move(oldest->second.first);
            entries_.erase(oldest);
        }
        it = entries_.try_emplace(token).first;
    }
    // uses_ rises on every keep: keeping A, B, then A again gives stamps 1, 2, 3, so with capacity
    // 2 a new token C evicts B.
    it->second = {std::move(entry), ++uses_};
}

ReplayedTest replay(WordFileCache& words, const StoredTest& test, int sets, ReplayCache* cache) {
    // A saved test whose sets were removed is what its summary says.
    if (test.sets.empty() && test.summary) return fromSummary(*test.summary);
    // A negative count means all stored sets; otherwise it is capped: with 5 sets stored, 8 or -1
    // both give 5.
    const int count = sets < 0 ? static_cast<int>(test.sets.size()) : std::min<int>(sets, test.sets.size());

    // A test in progress, to its last set, on a list known by its id.
    if (cache && count == static_cast<int>(test.sets.size()) && count < kSetsPerTest && !test.wordList.empty()) {
        std::unique_ptr<ReplayCache::Entry> entry = cache->take(test.token);
        // No entry or a stale one: a fresh run from the first set.
        if (!entry || !entry->fits(test)) {
            entry = std::make_unique<ReplayCache::Entry>(test, words.path());
            startRun(entry->run, *listOf(words, test), test.code);
        }
        const std::size_t from = entry->sets.size();
        // Only the sets past those already run are answered: with 3 cached and 5 stored, sets at
        // indexes 3 and 4.
        answerSets(entry->run, test.sets, from, test.sets.size());
        entry->sets.insert(entry->sets.end(), test.sets.begin() + static_cast<std::ptrdiff_t>(from), test.sets.end());
        ReplayedTest out = runningState(entry->run, count);
        // out is taken before the entry is handed back, since keep takes ownership.
        cache->keep(test.token, std::move(entry));
        return out;
    }

    // The item log dates a test by its last answer, which the store keeps.
    std::chrono::system_clock::time_point finishedAt{};
    // Only a complete test gets a finish time; otherwise the clock gives the zero time point.
    if (count == kSetsPerTest) finishedAt = test.sets[kSetsPerTest - 1].answeredAt;

    SilentObserver observer(codepage::fromUtf8(test.identity), test.identity);
    // Empty paths: the run writes nothing; the store appends exactly once.
    TestRun run(observer, RunPaths{words.path(), {}, {}, kResultsLockWait, [finishedAt] { return finishedAt; },
                                   testIdForToken(test.token)});
    startRun(run, *listOf(words, test), test.code);
    answerSets(run, test.sets, 0, static_cast<std::size_t>(count));

    if (run.state() == RunState::Finished) {
        const TestResult& result = *run.result();
        ReplayedTest out;
        std::copy(run.gaugeValues().begin(), run.gaugeValues().end(), out.gauges.begin());
        out.finished = true;
        out.raw = result.scores.raw;
        out.adjusted = result.scores.adjusted;
        out.flags = result.scores.flags;
        // The stored result line ends in CRLF.
        out.saved.resultLine = result.record + "\r\n";
        // Item rows in both forms, with and without the test id column.
        out.saved.itemRows = itemLogRows(run.loggedTest(), run.answeredItems(), ItemLogForm::WithTestId);
        out.saved.itemRowsFirstForm = itemLogRows(run.loggedTest(), run.answeredItems(), ItemLogForm::First);
        TestSummary& summary = out.saved.summary;
        summary.finished = finishedAt;
        summary.yes = out.gauges;
        summary.raw = out.raw;
        summary.adjusted = out.adjusted;
        summary.flags = out.flags;
        summary.testId = testIdForToken(test.token);
        return out;
    }
    // Fewer than all sets, or a run not finished: the same in-progress state the cached path
    // gives.
    return runningState(run, count);
}

}  // namespace qvox::server
