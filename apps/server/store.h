// Where the server keeps tests: the ones in progress and the finished ones'
// results. Request handling holds no state of its own between requests: every
// request loads the test from a Store, replays the engine from the code and
// the answers so far (a code fixes the form), and records what changed here.
// So any number of server processes can share one store, and a restart
// resumes every test where it stood.
//
// The contract every implementation keeps:
//
// - Tokens are made by the caller (128 random bits); a store only keeps them.
//   A token the store does not know is "not found", never an error.
// - recordSet is idempotent per (token, set): the first body for set N is
//   kept; the same body again is Repeated (the caller answers as before); a
//   different body is Conflict. Only set count+1 can be added; any other
//   new set is OutOfOrder; a finished test takes no new set (Finished).
//   The check and the write are one atomic step: two racing requests for the
//   same set leave one Recorded and one Repeated/Conflict, never two.
// - finish appends the test's result line and item-log rows to the results
//   files exactly once, even across crashes, restarts and several processes
//   calling it at once for the same test: a second call returns the outcome
//   of the first (or completes what an interrupted one began, checking the
//   files for what already landed). A failed append leaves that file as it
//   was and is tried again by a later finish call; the outcome says why.
// - Every method throws StoreUnavailable when the store cannot be reached or
//   fails (a locked or broken database, a lost connection): the caller
//   answers 503 and the client retries. Nothing is half-recorded then.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qvox::server {

inline constexpr int kSetsPerTest = 20;
inline constexpr int kAnswersPerSet = 6;

struct StoreUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One set's answers as the client sent them.
struct SetAnswers {
    std::string answers;  // six of 'y'/'n', in the order shown
    // Response times in ms measured by the client; empty where it has none.
    std::array<std::optional<double>, kAnswersPerSet> rtMs;
    // When the server took the set (for set 20 this dates the finished test).
    std::chrono::system_clock::time_point answeredAt;

    // Same answers and response times; answeredAt is when, not what.
    bool sameBody(const SetAnswers& other) const { return answers == other.answers && rtMs == other.rtMs; }
};

// The reason of a save not yet tried.
inline constexpr const char* kSavePending = "the result is being saved";

// What happened to a finished test's save.
struct SaveOutcome {
    bool saved = false;  // both the result line and the item rows are in their files
    std::string reason;  // empty when saved; otherwise the failure, for people
    // Not saved, but the result line is in the results file: only the item
    // rows wait (for the next try, which adds them once).
    bool lineSaved = false;
};

// A test started from a class's link.
struct ClassTest {
    long long classId = 0;
    std::string takerKey;  // the identity trimmed and case-folded, or the ID from the link
    std::string linkId;    // the ID from the link, as given; empty without one
    std::string folder;    // where its results go, relative to the working folder (file store)
    int attemptsAllowed = 0;  // tests this taker may have in the class; 0: any number
};

// What the class's list and files need of a finished test, kept with it from
// the save on, so that the list never has to replay it and its sets may go
// (see Store::removeOldSets).
struct TestSummary {
    std::chrono::system_clock::time_point finished;  // the last answer
    std::array<std::int32_t, 6> yes{};  // yes answers by level, 0 the pseudo-words: the gauges
    std::int64_t raw = 0;
    std::int64_t adjusted = 0;
    unsigned flags = 0;   // the engine's ScoreFlag bits, from yes
    std::string testId;   // the item log's test id; empty for rows of the first form
};

// A test of a class that changed (started, answered a set, finished) after
// a reader's cursor, as the class's list shows it.
struct ClassChange {
    std::string token;
    int attempt = 1;  // the taker's how-manieth test in the class
    std::string identity;  // UTF-8, as the client sent it
    std::int32_t code = 0;
    std::chrono::system_clock::time_point started;
    int sets = 0;  // sets answered (of a finished test whose sets were removed: 20)
    std::optional<SaveOutcome> outcome;
    std::optional<TestSummary> summary;  // once finish has run
};

enum class StartResult {
    Created,
    AttemptUsed,  // the taker has had every attempt the class allows
};

struct StoredTest {
    std::string token;
    std::string identity;  // UTF-8, as the client sent it
    std::int32_t code = 0;
    long long classId = 0;  // 0: a test without a class
    std::string linkId;
    std::string folder;
    std::chrono::system_clock::time_point started;
    std::vector<SetAnswers> sets;        // sets 1..n in order; none once removed (summary then set)
    std::optional<SaveOutcome> outcome;  // set once finish has run (saved or not)
    std::optional<TestSummary> summary;  // set once finish has run
    // The word list the test started with (see WordFileCache); empty for a
    // test from before lists were kept: the word file as it is now.
    std::string wordList;
};

// What finish appends. The texts are exactly the bytes the engine makes for
// the test: the result record with its CR LF, and the item-log rows each with
// CR LF (the item log's header goes first into an empty item log), in the
// form with test ids and in the first form, for a log that has that form.
struct FinishedTest {
    std::string resultLine;
    std::string itemRows;
    std::string itemRowsFirstForm;
    TestSummary summary;  // kept in the same step that records the outcome
};

enum class RecordResult {
    Recorded,    // a new set, now stored
    Repeated,    // the same body as the stored one for that set
    Conflict,    // a different body for a set already answered
    OutOfOrder,  // not the next set
    Finished,    // a new set for a test that has all 20
    NotFound,
};

class Store {
public:
    virtual ~Store() = default;

    // Whether the store's calls wait on nothing but this machine (no server
    // across a network): requests on it are tried on the connection's own
    // I/O thread first, and a call that would wait there (on a lock, say)
    // throws WouldWait (see no_wait.h) before it has changed anything.
    virtual bool local() const noexcept { return false; }

    // A new test with no sets. A token already present throws std::logic_error.
    virtual void createTest(const std::string& token, const std::string& identity, std::int32_t code) = 0;

    // A new test in a class, unless the taker has had their attempts: the
    // count and the insert are one atomic step, so two tests started at once
    // by one taker leave one Created and one AttemptUsed.
    virtual StartResult createTest(const std::string& token, const std::string& identity, std::int32_t code,
                                   const ClassTest& inClass) {
        (void)token, (void)identity, (void)code, (void)inClass;
        throw std::logic_error("this store keeps no classes");
    }

    // The class's tests that changed after cursor (0: all of them), oldest
    // change first; cursor is moved to where the next call goes on.
    virtual std::vector<ClassChange> classChanges(long long classId, long long& cursor) {
        (void)classId, (void)cursor;
        throw std::logic_error("this store keeps no classes");
    }

    // A class's finished results as the file store's results file (or item
    // log, without its header line) would hold them, a page at a time, so
    // that a download of any size is read in short steps: the results after
    // number `after`, up to number `upTo` (a negative upTo is set to the last
    // stored now, so that every page reads the class as it was then), at most
    // `limit`, appended to out. Returns the number to go on after, `after`
    // when none is left. Only for stores that keep results themselves (a file
    // store's class has its own folder).
    virtual long long classResultPage(long long classId, bool itemLog, long long after, long long& upTo, long long limit,
                                      std::string& out) {
        (void)classId, (void)itemLog, (void)after, (void)upTo, (void)limit, (void)out;
        throw std::logic_error("this store keeps its results in files");
    }

    // The test as stored, or empty for an unknown token.
    virtual std::optional<StoredTest> loadTest(const std::string& token) = 0;

    // Records set number set (1..20) of the test; see the contract above.
    virtual RecordResult recordSet(const std::string& token, int set, const SetAnswers& answers) = 0;

    // recordSet and then loadTest as one step: the result, and the test as
    // stored right after it (empty unless Recorded or Repeated). A store
    // does both in one transaction (PostgreSQL: one round trip); this
    // default takes two.
    struct Recorded {
        RecordResult result = RecordResult::NotFound;
        std::optional<StoredTest> test;
    };
    virtual Recorded recordAndLoad(const std::string& token, int set, const SetAnswers& answers) {
        Recorded out{recordSet(token, set, answers), std::nullopt};
        if (out.result == RecordResult::Recorded || out.result == RecordResult::Repeated) out.test = loadTest(token);
        return out;
    }

    // Whether recordLastSet saves the test in the transaction that records
    // its last set: then the caller, before sending the last set, loads the
    // test and replays it with that set, to hand over what is saved.
    virtual bool savesWithLastSet() const noexcept { return false; }
    // recordAndLoad of the last set; when it is recorded now, `finished` (the
    // test replayed with it, its 19 sets before as loaded: a stored set never
    // changes) is saved in the same transaction, which the test given back
    // then shows. Otherwise it is recordAndLoad.
    virtual Recorded recordLastSet(const std::string& token, const SetAnswers& answers, const FinishedTest& finished) {
        (void)finished;
        return recordAndLoad(token, kSetsPerTest, answers);
    }

    // Saves a test that has all 20 sets, exactly once; returns the outcome,
    // which loadTest then also shows. Called again for a saved test it
    // appends nothing and returns the stored outcome; for one whose save
    // failed or was cut short it completes the save.
    virtual SaveOutcome finish(const std::string& token, const FinishedTest& test) = 0;

    // Tokens of tests with all 20 sets whose save is not complete (a crash
    // between the last answer and the save, or a failed append): the server
    // finishes them at start.
    virtual std::vector<std::string> unfinishedSaves() = 0;

    // The word lists tests started with, kept under their ids so that a word
    // file changed mid-class changes only the tests started after it.
    // keepWordList stores a list once (again: nothing); setTestWordList
    // records which list a new test uses.
    virtual void keepWordList(const std::string& id, const std::string& text) { (void)id, (void)text; }
    virtual std::optional<std::string> wordListText(const std::string& id) {
        (void)id;
        return std::nullopt;
    }
    virtual void setTestWordList(const std::string& token, const std::string& id) { (void)token, (void)id; }

    // A retried start (its first reply lost) must not leave a second test:
    // binds the client's key to token unless it is bound already, and
    // returns the token it is bound to. One step: two racing calls with one
    // key get the same token.
    virtual std::string claimRequestKey(const std::string& key, const std::string& token) {
        (void)key;
        return token;
    }

    // Tests saved before summaries were kept, at most limit, and the summary
    // for one of them; a store whose schema fills them itself has none.
    virtual std::vector<std::string> testsWithoutSummary(int limit) {
        (void)limit;
        return {};
    }
    virtual void keepSummary(const std::string& token, const TestSummary& summary) { (void)token, (void)summary; }

    // Removes the sets of up to limit saved tests whose last answer came
    // before `before`, oldest first, and returns how many tests. Each keeps its
    // row, its summary and its result (lines and rows in the files, or the
    // results table), and takes no set any more (Finished). A test not saved,
    // or saved before summaries were kept and not yet given one, keeps its sets.
    virtual int removeOldSets(std::chrono::system_clock::time_point before, int limit) {
        (void)before, (void)limit;
        return 0;
    }

    // Removes every test not finished whose last answer (or start, without
    // one) came before `before`, with its sets, and keys older than that;
    // returns how many tests. Finished tests and their results stay.
    virtual int removeAbandoned(std::chrono::system_clock::time_point before) {
        (void)before;
        return 0;
    }
};

}  // namespace qvox::server
