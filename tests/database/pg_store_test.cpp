// The PostgreSQL store's contract against a real cluster: sets recorded once
// under racing processes, results stored once, the database away and back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "database/connection.h"
#include "database/results_table.h"
#include "database/schema.h"
#include "server/replay.h"
#include "server/pg_store.h"
#include "tests/database/cluster_suite.h"
#include "tests/server/record_contract.h"
#include "tests/server/retention_contract.h"

namespace qvox::testing {
namespace {

using server::PgStore;
using server::RecordResult;
using server::SetAnswers;

using PgStoreTest = ClusterSuite;

// Builds one six-position set with a fixed answer time in microseconds since the epoch. The time
// has a sub-second part, so the microsecond comparisons below only pass if the store keeps full
// precision.
SetAnswers answers(const std::string& yn, double first = 612.3) {
    SetAnswers set;
    set.answers = yn;
    // Six times, one for each answer letter: a missing one, a tiny one, a large one and a third
    // that never ends in decimal. Together they test that response times round-trip. Changing
    // `first` alone is enough to make two bodies differ.
    set.rtMs = {first, std::nullopt, 0.1, 1e-7, 123456.789, 1.0 / 3};
    set.answeredAt = std::chrono::system_clock::time_point(std::chrono::microseconds(1'765'000'000'123'456LL));
    return set;
}

// Records sets 1 to upTo in order. Because ASSERT_EQ sits in a void helper, a failure returns only
// from the helper, and the calling test goes on.
void fillSets(PgStore& store, const std::string& token, int upTo) {
    for (int set = 1; set <= upTo; ++set) ASSERT_EQ(store.recordSet(token, set, answers("yynnyn")), RecordResult::Recorded);
}

// A row lock held by another session must make recordSet throw StoreUnavailable instead of
// blocking. Once the lock is released, the same request is Recorded, which shows the failed
// attempt left nothing behind.
TEST_F(PgStoreTest, ALockHeldElsewhereMakesARequestFailSoonInsteadOfWaiting) {
    const std::string url = freshDatabase();
    PgStore store(url);
    store.createTest("held", "Ana", 1);
    // Another session (a stuck server, a person at a psql prompt) holds the test's row.
    database::Connection other(url);
    // BEGIN keeps the transaction, and so the FOR UPDATE lock, open across calls until the
    // ROLLBACK below.
    other.execute("BEGIN; SELECT 1 FROM tests WHERE token = 'held' FOR UPDATE");
    EXPECT_THROW(store.recordSet("held", 1, answers("yyyyyy")), server::StoreUnavailable);
    other.execute("ROLLBACK");
    EXPECT_EQ(store.recordSet("held", 1, answers("yyyyyy")), RecordResult::Recorded);
}

TEST_F(PgStoreTest, WordListsKeysAndAbandonedTestsFollowTheContract) {
    PgStore store(freshDatabase());
    // The text carries an embedded NUL, a lone high byte and CR LF, so it must be stored and
    // returned as raw bytes, all 5 of them.
    store.keepWordList("list-1", std::string("a\0\xE9\r\n", 5));
    store.keepWordList("list-1", "other");  // kept once
    EXPECT_EQ(store.wordListText("list-1"), std::string("a\0\xE9\r\n", 5));
    // An unknown list name gives an empty result, not an error.
    EXPECT_FALSE(store.wordListText("list-2"));
    store.createTest("old", "Gone", 1);
    store.setTestWordList("old", "list-1");
    EXPECT_EQ(store.loadTest("old")->wordList, "list-1");
    const auto recorded = store.recordAndLoad("old", 1, answers("yyyyyy"));
    ASSERT_TRUE(recorded.test);
    EXPECT_EQ(recorded.test->wordList, "list-1") << "the set request's test says which list it uses";
    // The first claim binds key-1 to "old". A later claim with another token gets the existing
    // binding back.
    EXPECT_EQ(store.claimRequestKey("key-1", "old"), "old");
    EXPECT_EQ(store.claimRequestKey("key-1", "new"), "old");
    store.createTest("done", "Done", 2);
    fillSets(store, "done", 20);
    // Everything so far is older than a minute from now.
    EXPECT_EQ(store.removeAbandoned(std::chrono::system_clock::now() + std::chrono::minutes(1)), 1);
    EXPECT_FALSE(store.loadTest("old"));
    EXPECT_TRUE(store.loadTest("done"));
    EXPECT_EQ(store.claimRequestKey("key-1", "new"), "new") << "old keys go with the tests";
}

TEST_F(PgStoreTest, ASetAndTheTestAfterItComeInOneStatement) {
    PgStore store(freshDatabase());
    // The shared record-and-load contract, run against this store.
    checkRecordAndLoad(store);
}

TEST_F(PgStoreTest, SetsFollowTheContract) {
    PgStore store(freshDatabase());
    EXPECT_FALSE(store.loadTest("none"));
    EXPECT_EQ(store.recordSet("none", 1, answers("yyyyyy")), RecordResult::NotFound);

    store.createTest("t1", std::string("Zo\xC3\xAB\0x", 5), 1234);
    // Creating again with the same identity and code is accepted. A different identity on the same
    // token is a logic_error.
    store.createTest("t1", std::string("Zo\xC3\xAB\0x", 5), 1234);  // a retry of the same create
    EXPECT_THROW(store.createTest("t1", "someone else", 1234), std::logic_error);

    // Each step sends set `set` with `body` and expects `expected`, in this order. Sending 2
    // before 1 is OutOfOrder. An identical resend of 1 is Repeated. Different answers, or only a
    // first time of 612.4 instead of 612.3, are Conflict, so times count as part of the body. Set
    // 3 while only 1 is stored is OutOfOrder.
    const struct {
        int set;
        SetAnswers body;
        RecordResult expected;
    } steps[] = {
        {2, answers("yyyyyy"), RecordResult::OutOfOrder}, {1, answers("ynynyn"), RecordResult::Recorded},
        {1, answers("ynynyn"), RecordResult::Repeated},   {1, answers("ynynyy"), RecordResult::Conflict},
        {1, answers("ynynyn", 612.4), RecordResult::Conflict}, {3, answers("yyyyyy"), RecordResult::OutOfOrder},
        {2, answers("nnnnnn"), RecordResult::Recorded},
    };
    // The set number is streamed so a failure names its step.
    for (const auto& step : steps) EXPECT_EQ(store.recordSet("t1", step.set, step.body), step.expected) << step.set;

    const auto test = store.loadTest("t1");
    ASSERT_TRUE(test);
    EXPECT_EQ(test->identity, std::string("Zo\xC3\xAB\0x", 5));
    EXPECT_EQ(test->code, 1234);
    // Seven steps, but only the two Recorded ones leave a row.
    ASSERT_EQ(test->sets.size(), 2u);
    EXPECT_TRUE(test->sets[0].sameBody(answers("ynynyn")));
    EXPECT_EQ(test->sets[0].answeredAt, answers("ynynyn").answeredAt);
    // No outcome exists until a result is stored.
    EXPECT_FALSE(test->outcome);

    for (int set = 3; set <= 20; ++set) ASSERT_EQ(store.recordSet("t1", set, answers("yynnyn")), RecordResult::Recorded);
    // A 21st set is refused as Finished once all 20 are in, yet resending set 20 is still
    // recognised as Repeated.
    EXPECT_EQ(store.recordSet("t1", 21, answers("yyyyyy")), RecordResult::Finished);
    EXPECT_EQ(store.recordSet("t1", 20, answers("yynnyn")), RecordResult::Repeated);
}

TEST_F(PgStoreTest, AResultIsSavedExactlyOnce) {
    const std::string url = freshDatabase();
    PgStore store(url);
    store.createTest("a", "Ann", 1);
    store.createTest("b", "Bo", 2);
    fillSets(store, "a", 20);
    fillSets(store, "b", 19);
    // Only "a" has all 20 sets, so only it waits to be saved. Calling finish on "b", with 19 sets,
    // is a logic_error.
    EXPECT_EQ(store.unfinishedSaves(), std::vector<std::string>{"a"});
    EXPECT_THROW(store.finish("b", {"B\r\n", "rows\r\n", "", {}}), std::logic_error);

    EXPECT_TRUE(store.finish("a", {"Ann: 1\r\n", "rows a\r\n", "", {}}).saved);
    EXPECT_TRUE(store.finish("a", {"Ann: 1\r\n", "rows a\r\n", "", {}}).saved);
    EXPECT_TRUE(store.unfinishedSaves().empty());
    EXPECT_TRUE(store.loadTest("a")->outcome->saved);

    database::Connection db(url);
    EXPECT_EQ(db.query("SELECT count(*) FROM results").number(0, 0), 1);
    // The finish is dated by the last set's answer.
    EXPECT_EQ(db.query("SELECT (extract(epoch FROM finished_at) * 1000000)::bigint FROM results").number(0, 0),
              1'765'000'000'123'456LL);
}

// The last set and the result made with it go in together, or not at all;
// its result is byte for byte the one a replay of the stored sets makes.
TEST_F(PgStoreTest, TheLastSetStoresItsResultInTheSameTransaction) {
    // The expected result comes from replaying the 19 stored sets plus the last one. The store
    // must write those same bytes in the transaction that records the 20th set.
    const std::string url = freshDatabase();
    PgStore store(url);
    server::WordFileCache words(QVOX_WORD_FILE);
    store.createTest("last", "Lee", 5);
    fillSets(store, "last", 19);
    store.createTest("short", "Sam", 6);
    fillSets(store, "short", 18);
    server::StoredTest before = *store.loadTest("last");
    const SetAnswers last = answers("nnyyny", 1234.5);
    before.sets.push_back(last);
    const server::FinishedTest finished = server::replay(words, before).saved;

    EXPECT_EQ(store.recordLastSet("short", last, finished).result, RecordResult::OutOfOrder);
    const auto recorded = store.recordLastSet("last", last, finished);
    EXPECT_EQ(recorded.result, RecordResult::Recorded);
    ASSERT_TRUE(recorded.test && recorded.test->outcome);
    EXPECT_TRUE(recorded.test->outcome->saved);
    EXPECT_EQ(recorded.test->sets.size(), 20u);
    // Sending the same last set again is Repeated and stores no second result.
    EXPECT_EQ(store.recordLastSet("last", last, finished).result, RecordResult::Repeated);
    EXPECT_TRUE(store.unfinishedSaves().empty());

    database::Connection db(url);
    EXPECT_EQ(db.query("SELECT count(*) FROM results").number(0, 0), 1) << "nothing for the test that was short";
    const auto loaded = store.loadTest("last");
    ASSERT_TRUE(loaded->summary);
    expectSameSummary(*loaded->summary, finished.summary);
    // Replaying the loaded test must reproduce the stored bytes, so the stored sets alone are
    // enough to rebuild the result.
    const server::FinishedTest again = server::replay(words, *loaded).saved;
    EXPECT_EQ(again.resultLine, finished.resultLine);
    EXPECT_EQ(again.itemRows, finished.itemRows);
    std::string stored;
    // The callback appends, so the bytes may come in any number of pieces.
    database::readResultBytes(db, [&](std::string_view bytes) { stored += bytes; });
    EXPECT_EQ(stored, finished.resultLine);
}

// Two processes, each with its own store, send the same requests at the same
// moment, as a client's retry landing on another server: one set row, one
// result, both told the same.
TEST_F(PgStoreTest, RacingProcessesRecordOneSetAndOneResult) {
    // The setup store goes out of scope before fork, so the children share no store object with
    // the parent.
    const std::string url = freshDatabase();
    {
        PgStore store(url);
        for (int t = 0; t < 20; ++t) store.createTest("r" + std::to_string(t), "Racer", t);
    }
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[1]);
            int failures = 0;
            // Exit codes: 2 for any exception, 1 if any set was neither Recorded nor Repeated or
            // any finish was not saved, 0 otherwise. _exit skips the parent's atexit handlers and
            // static destructors.
            try {
                PgStore store(url);
                char go;
                if (::read(ready[0], &go, 1) != 0) ::_exit(3);  // both start when the pipe closes
                for (int t = 0; t < 20; ++t) {
                    const std::string token = "r" + std::to_string(t);
                    for (int set = 1; set <= 20; ++set) {
                        const RecordResult result = store.recordSet(token, set, answers("ynnyny"));
                        // The bool adds 0 or 1.
                        failures += result != RecordResult::Recorded && result != RecordResult::Repeated;
                    }
                    failures += !store.finish(token, {"Racer: " + token + "\r\n", "rows\r\n", "", {}}).saved;
                }
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(failures ? 1 : 0);
        }
        children.push_back(pid);
    }
    ::close(ready[0]);
    ::close(ready[1]);
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    database::Connection db(url);
    // 20 tests times 20 sets gives 400 rows, so no set was stored twice. One result per token is
    // confirmed by the distinct count.
    EXPECT_EQ(db.query("SELECT count(*) FROM answered_sets").number(0, 0), 20 * 20);
    EXPECT_EQ(db.query("SELECT count(*) FROM results").number(0, 0), 20);
    EXPECT_EQ(db.query("SELECT count(DISTINCT token) FROM results").number(0, 0), 20);
}

TEST_F(PgStoreTest, OnlyOldSavedTestsLoseTheirSetsAndTheirResultsStay) {
    const std::string url = freshDatabase();
    PgStore store(url);
    server::WordFileCache words(QVOX_WORD_FILE);
    // The shared retention contract. Afterwards the results table must still hold its 3 rows,
    // because removing old sets leaves results in place.
    checkOnlyOldSavedTestsLoseTheirSets(store, words);
    database::Connection db(url);
    EXPECT_EQ(db.query("SELECT count(*) FROM results").number(0, 0), 3);
}

// A database from before summaries were kept: the upgrade reads each saved
// test's summary from its result line and item rows, whatever the name holds.
TEST_F(PgStoreTest, TheUpgradeGivesTestsSavedBeforeTheirSummaryFromTheirResult) {
    // Builds a database stopped at schema version 5: it creates the migrations table, then applies
    // and records each migration up to 5. The break relies on migrations() listing versions in
    // ascending order.
    const std::string url = freshDatabase();
    database::Connection db(url);
    db.execute("CREATE TABLE schema_migrations (version integer PRIMARY KEY, description text NOT NULL,"
               " applied_at timestamptz NOT NULL DEFAULT now())");
    for (const database::Migration& migration : database::migrations()) {
        if (migration.version > 5) break;
        db.execute(std::string(migration.sql));
        db.query("INSERT INTO schema_migrations (version, description) VALUES ($1, $2)",
                 {migration.version, std::string(migration.description)});
    }
    server::StoredTest test;
    test.token = std::string(32, 'a');
    // The name carries ": "-separated numbers, so the summary must come from the result line and
    // item rows and not from parsing the name.
    test.identity = "Zo\xC3\xAB: 2550: 1850: x";
    test.code = 77;
    for (int set = 1; set <= server::kSetsPerTest; ++set) test.sets.push_back(answers(set % 4 ? "yynyyn" : "nnnnnn"));
    server::WordFileCache words(QVOX_WORD_FILE);
    const server::FinishedTest finished = server::replay(words, test).saved;
    // A saved test in the old layout, with a result row but no summary.
    db.query("INSERT INTO tests (token, identity, code, saved) VALUES ($1, $2, $3, true)",
             {test.token, database::Param::bytes(test.identity), test.code});
    // finished_at is built as epoch plus whole microseconds, so it matches the replayed finish
    // time exactly.
    db.query("INSERT INTO results (finish_seq, token, finished_at, result_line, item_rows) VALUES "
             "(1, $1, 'epoch'::timestamptz + $2::bigint * interval '1 microsecond', $3, $4)",
             {test.token, static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(
                              finished.summary.finished.time_since_epoch()).count()),
              database::Param::bytes(finished.resultLine), database::Param::bytes(finished.itemRows)});
    // Opening the store on this old database is what must bring it up to date. The summary it
    // loads must equal the replay's.
    PgStore store(url);
    const auto loaded = store.loadTest(test.token);
    ASSERT_TRUE(loaded && loaded->summary);
    expectSameSummary(*loaded->summary, finished.summary);
}

TEST_F(PgStoreTest, ZTheDatabaseAwayIsUnavailableAndNothingIsLost) {
    const std::string url = freshDatabase();
    PgStore store(url);
    store.createTest("d", "Dee", 7);
    fillSets(store, "d", 10);
    // Stops the shared cluster. Recording, loading and even constructing a store must then throw
    // StoreUnavailable.
    cluster_->stop();
    EXPECT_THROW(store.recordSet("d", 11, answers("yyyyyy")), server::StoreUnavailable);
    EXPECT_THROW(store.loadTest("d"), server::StoreUnavailable);
    EXPECT_THROW(PgStore{url}, server::StoreUnavailable);
    cluster_->start();
    // The retry after the outage is taken once.
    EXPECT_EQ(store.recordSet("d", 11, answers("yyyyyy")), RecordResult::Recorded);
    EXPECT_EQ(store.recordSet("d", 11, answers("yyyyyy")), RecordResult::Repeated);
    EXPECT_EQ(store.loadTest("d")->sets.size(), 11u);
}

}  // namespace
}  // namespace qvox::testing
