// The database layer against a real PostgreSQL cluster: the schema, finished
// results in finish order, the export, and q_vox_results reading a URL.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "database/connection.h"
#include "database/results_table.h"
#include "database/schema.h"
#include "engine/test_run.h"
#include "tests/database/same_as_files.h"
#include "tests/support/run_program.h"
#include "tests/support/bytes.h"
#include "tests/database/cluster_suite.h"
#include "tests/support/silent_window.h"
#include "tests/support/word_file.h"
#include "tests/support/work_dir.h"

namespace qvox::testing {
namespace {

using database::Connection;
using database::DatabaseError;

using DatabaseTest = ClusterSuite;

// A finished test as the file store keeps it: the bytes it appended to the
// results file and to the item log (header left out).
struct Finished {
    std::string resultLine;
    std::string itemRows;
    std::chrono::system_clock::time_point at;
};

// Runs whole tests through the engine into files in dir, as a file-store
// server would, and returns what each one appended.
std::vector<Finished> finishTests(const TempDir& dir, const std::vector<std::pair<std::string, int>>& takers) {
    const RunPaths paths{dir.file("english10k.txt"), dir.file("q_vox_dat.txt"), dir.file("q_vox_items.csv"),
                         std::chrono::milliseconds(300), std::chrono::system_clock::now};
    writeBytes(paths.wordFile, numberedWordFile(150));
    writeBytes(paths.resultsFile, "");
    writeBytes(paths.itemLogFile, "");
    std::vector<Finished> finished;
    for (const auto& [identity, code] : takers) {
        const std::size_t resultsBefore = readBytes(paths.resultsFile).size();
        std::string itemsBefore = readBytes(paths.itemLogFile);
        if (itemsBefore.empty()) itemsBefore = itemLogHeaderLine(ItemLogForm::WithTestId);
        SilentWindow window(identity);
        TestRun run(window, paths);
        run.start(code, "English 10K", true);
        run.nextWord();
        for (int position = 1; run.state() == RunState::Answering; ++position)
            (position * code) % 3 ? run.answerYes(400.0 + position) : run.answerNo();
        finished.push_back({readBytes(paths.resultsFile).substr(resultsBefore),
                            readBytes(paths.itemLogFile).substr(itemsBefore.size()), *run.finishedAt()});
    }
    return finished;
}

void storeAll(const std::string& url, const std::vector<Finished>& tests) {
    Connection db(url);
    database::migrate(db);
    for (std::size_t i = 0; i < tests.size(); ++i)
        db.transaction([&](Connection& tx) {
            database::storeResult(tx, "token" + std::to_string(i), tests[i].at, tests[i].resultLine,
                                  tests[i].itemRows);
        });
}

TEST(DatabaseUrl, IsToldFromAFileAndNeverShowsItsPassword) {
    const struct {
        const char* text;
        bool url;
        const char* shown;
    } cases[] = {
        {"postgresql://qvox:s3cret@db.example:5432/qvox", true, "postgresql://qvox:***@db.example:5432/qvox"},
        {"postgres://qvox@db.example/qvox", true, "postgres://qvox@db.example/qvox"},
        {"postgresql:///qvox?host=/run/postgresql&password=s3cret&sslmode=require", true,
         "postgresql:///qvox?host=/run/postgresql&password=***&sslmode=require"},
        {"postgresql://a:b@c/d?password=e", true, "postgresql://a:***@c/d?password=***"},
        // Passwords written unencoded: shown as nothing, never in part.
        {"postgresql://qvox:pa?ss@db.example/qvox", true, "postgresql://qvox:***@db.example/qvox"},
        {"postgresql://qvox:pa/ss@db.example/qvox", true, "postgresql://(unreadable address)"},
        {"postgresql://qvox:p@ss@db.example/qvox", true, "postgresql://(unreadable address)"},
        {"postgresql://qvox:pa%zzss@db.example/qvox", true, "postgresql://(unreadable address)"},
        {"postgresql://qvox:pa%3Fss@db.example/qvox", true, "postgresql://qvox:***@db.example/qvox"},
        {"q_vox_dat.txt", false, "q_vox_dat.txt"},
        {"postgresql:notaurl.txt", false, "postgresql:notaurl.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(database::isDatabaseUrl(c.text), c.url) << c.text;
        EXPECT_EQ(database::redactedUrl(c.text), c.shown) << c.text;
        if (!c.url) continue;
        const std::string described = database::describeDatabase(c.text);
        for (const char* secret : {"s3cret", "pa?ss", "pa/ss", "p@ss", "zz", ":b@", "=e"})
            EXPECT_EQ(described.find(secret), std::string::npos) << described;
    }
    EXPECT_EQ(database::describeDatabase("postgresql://qvox:s3cret@db.example:5433/results"),
              "database results on db.example:5433 as qvox");
    EXPECT_EQ(database::describeDatabase("postgresql:///qvox?host=/run/postgresql"),
              "database qvox on /run/postgresql (port 5432)");
    // A connection to an unreadable address says so without quoting it.
    try {
        database::Connection("postgresql://qvox:pa%zzss@127.0.0.1:1/qvox");
        ADD_FAILURE() << "connected";
    } catch (const database::DatabaseError& error) {
        EXPECT_EQ(std::string(error.what()).find("zz"), std::string::npos) << error.what();
    }
}

const std::vector<std::pair<std::string, int>> kTakers = {
    {"Orla Fenwickham", 1234}, {"=Zo\xEB \"Ann\", Jr.", 9999}, {"Tab\tbed", 0}};

TEST_F(DatabaseTest, MigrationsRunOnceAlsoWhenTwoProcessesStartTogether) {
    const std::string url = freshDatabase();
    // Two processes at once, each with its own connection, as two servers
    // started together.
    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            try {
                Connection db(url);
                database::migrate(db);
                ::_exit(0);
            } catch (...) {
                ::_exit(1);
            }
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Connection db(url);
    EXPECT_EQ(database::migrate(db), 0);
    EXPECT_EQ(database::schemaVersion(db), database::migrations().back().version);
    EXPECT_EQ(db.query("SELECT count(*) FROM schema_migrations").number(0, 0),
              static_cast<long long>(database::migrations().size()));

    // A schema from a newer program is left alone, with a clear refusal.
    db.execute("INSERT INTO schema_migrations (version, description) VALUES (999, 'from the future')");
    try {
        database::migrate(db);
        ADD_FAILURE() << "a newer schema was taken";
    } catch (const DatabaseError& error) {
        EXPECT_FALSE(error.unavailable());
        EXPECT_NE(std::string(error.what()).find("newer"), std::string::npos) << error.what();
    }
}

TEST_F(DatabaseTest, AResultIsStoredOnceAndReadersPassTheGapsFailedFinishesLeave) {
    const std::string url = freshDatabase();
    Connection db(url);
    database::migrate(db);
    const auto now = std::chrono::system_clock::now();
    database::StoredResult first, again, second;
    db.transaction([&](Connection& tx) { first = database::storeResult(tx, "a", now, "A\r\n", "rows a"); });
    db.transaction([&](Connection& tx) { again = database::storeResult(tx, "a", now, "other\r\n", "other"); });
    // A transaction that fails after storing leaves nothing behind but its number.
    EXPECT_THROW(db.transaction([&](Connection& tx) {
        database::storeResult(tx, "c", now, "C\r\n", "rows c");
        tx.execute("SELECT 1/0");
    }),
                 DatabaseError);
    db.transaction([&](Connection& tx) { second = database::storeResult(tx, "b", now, "B\r\n", "rows b"); });
    EXPECT_TRUE(first.inserted);
    EXPECT_FALSE(again.inserted);
    EXPECT_EQ(again.finishSeq, first.finishSeq);
    EXPECT_EQ(again.resultLine, "A\r\n");
    EXPECT_GT(second.finishSeq, first.finishSeq + 1);

    std::string lines;
    database::readResultBytes(db, [&](std::string_view bytes) { lines += bytes; });
    EXPECT_EQ(lines, "A\r\nB\r\n");
    EXPECT_EQ(database::readResultsAfter(db, first.finishSeq, 10, [](std::string_view line) { EXPECT_EQ(line, "B\r\n"); }),
              second.finishSeq);
    EXPECT_EQ(database::readResultsAfter(db, second.finishSeq, 10, [](std::string_view) { ADD_FAILURE(); }),
              second.finishSeq);
}

// A finish that drew its number and has not committed yet holds back every
// reader, so that none reads the numbers after it and then never meets it:
// the live view and the export see each result once, in order.
TEST_F(DatabaseTest, AReaderWaitsForTheFinishesUnderWayAndMissesNone) {
    const std::string url = freshDatabase();
    Connection slow(url), fast(url), reader(url);
    database::migrate(fast);
    const auto now = std::chrono::system_clock::now();
    slow.execute("BEGIN");
    const long long slowSeq = database::storeResult(slow, "slow", now, "SLOW\r\n", "rows slow").finishSeq;
    long long fastSeq = 0;
    fast.transaction([&](Connection& tx) { fastSeq = database::storeResult(tx, "fast", now, "FAST\r\n", "rows").finishSeq; });
    ASSERT_GT(fastSeq, slowSeq);

    reader.execute("SET lock_timeout = 200");
    EXPECT_THROW(database::readResultsAfter(reader, 0, 10, [](std::string_view) { ADD_FAILURE() << "read past a finish under way"; }),
                 DatabaseError);
    EXPECT_THROW(database::exportResults(url + "?options=-c%20lock_timeout%3D200", TempDir().path(), true), DatabaseError);
    slow.execute("COMMIT");
    std::string lines;
    EXPECT_EQ(database::readResultsAfter(reader, 0, 10, [&](std::string_view line) { lines += line; }), fastSeq);
    EXPECT_EQ(lines, "SLOW\r\nFAST\r\n");
}

TEST_F(DatabaseTest, ExportWritesTheFileStoresBytes) {
    TempDir files, exported;
    const std::vector<Finished> tests = finishTests(files, kTakers);
    const std::string url = freshDatabase();

    // Nothing finished yet: two empty files, as a new file store has.
    {
        Connection db(url);
        database::migrate(db);
    }
    EXPECT_EQ(database::exportResults(url, exported.path(), false).results, 0);
    EXPECT_EQ(readBytes(exported.file("q_vox_dat.txt")), "");
    EXPECT_EQ(readBytes(exported.file("q_vox_items.csv")), "");

    storeAll(url, tests);
    // Files already there are kept unless replacing was asked for.
    EXPECT_THROW(database::exportResults(url, exported.path(), false), std::system_error);
    EXPECT_EQ(readBytes(exported.file("q_vox_dat.txt")), "");
    EXPECT_EQ(database::exportResults(url, exported.path(), true).results, 3);
    EXPECT_EQ(readBytes(exported.file("q_vox_dat.txt")), readBytes(files.file("q_vox_dat.txt")));
    EXPECT_EQ(readBytes(exported.file("q_vox_items.csv")), readBytes(files.file("q_vox_items.csv")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(exported.path()), {}), 2);  // no temporaries left

    // The results program's --export is the same export, keeping a user's
    // file unless told to replace it.
    TempDir byResults;
    writeBytes(byResults.file("q_vox_dat.txt"), "a user's file\r\n");
    const std::vector<std::string> exportArgs = {"--export", byResults.path().string(), "--database", url};
    const ProgramRun refused = runResults(exportArgs);
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("already there (--replace replaces it)"), std::string::npos) << refused.err;
    EXPECT_EQ(readBytes(byResults.file("q_vox_dat.txt")), "a user's file\r\n");
    EXPECT_FALSE(std::filesystem::exists(byResults.file("q_vox_items.csv")));
    std::vector<std::string> replacing = exportArgs;
    replacing.push_back("--replace");
    const ProgramRun written = runResults(replacing);
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_NE(written.out.find("Exported 3 results from "), std::string::npos) << written.out;
    EXPECT_EQ(readBytes(byResults.file("q_vox_dat.txt")), readBytes(files.file("q_vox_dat.txt")));
    EXPECT_EQ(readBytes(byResults.file("q_vox_items.csv")), readBytes(files.file("q_vox_items.csv")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(byResults.path()), {}), 2);

    // Read a result a step, up to the last number stored at the start (as a
    // download reads them): the same bytes, and nothing stored after it.
    Connection db(url);
    const long long upTo = database::settledFinish(db);
    EXPECT_EQ(upTo, 3);
    for (const bool rows : {false, true}) {
        std::string bytes(rows ? database::itemLogHeaderLine() : "");
        long long after = 0, last = 0;
        const auto append = [&bytes](std::string_view chunk) { bytes += chunk; };
        while ((last = database::readResultPage(db, {}, rows, after, upTo, 1, append)) != after) after = last;
        EXPECT_EQ(bytes, readBytes(files.file(rows ? "q_vox_items.csv" : "q_vox_dat.txt")));
    }
    std::string firstTwo;
    EXPECT_EQ(database::readResultPage(db, {}, false, 0, 2, 10, [&](std::string_view c) { firstTwo += c; }), 2);
    EXPECT_EQ(std::count(firstTwo.begin(), firstTwo.end(), '\n'), 2);
}

TEST_F(DatabaseTest, ResultsProgramReadsAUrlAsTheFilesItStandsFor) {
    TempDir files;
    const std::vector<Finished> tests = finishTests(files, kTakers);
    const std::string url = freshDatabase();
    storeAll(url, tests);

    expectUrlReadsAsFiles(url, files.path().string());
}

TEST_F(DatabaseTest, AnUnreachableDatabaseIsAnInputErrorWithoutItsPassword) {
    const std::string url = "postgresql://qvox:secret@127.0.0.1:1/qvox";
    for (const char* option : {"--csv", "--summary", "--items"}) {
        const ProgramRun run = runResults({option, url, "/nonexistent/q_vox_dat.txt"});
        EXPECT_EQ(run.status, 2) << option;
        EXPECT_NE(run.err.find("q_vox_results: postgresql://qvox:***@127.0.0.1:1/qvox: "), std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("secret"), std::string::npos) << run.err;
        // The other input is still tried.
        EXPECT_NE(run.err.find("/nonexistent/q_vox_dat.txt"), std::string::npos) << run.err;
    }
    TempDir out;
    const ProgramRun exported = runResults({"--export", out.path().string(), "--database", url});
    EXPECT_EQ(exported.status, 2);
    EXPECT_EQ(exported.err.rfind("q_vox_results: database qvox on 127.0.0.1:1 as qvox: ", 0), 0u) << exported.err;
    EXPECT_EQ(exported.err.find("secret"), std::string::npos) << exported.err;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), {}), 0);
}

// Last in the suite: the cluster goes away and comes back.
TEST_F(DatabaseTest, ZAConnectionOutlivesARestartOfTheDatabase) {
    const std::string url = freshDatabase();
    Connection db(url);
    database::migrate(db);
    cluster_->stop();
    try {
        db.query("SELECT 1");
        ADD_FAILURE() << "a stopped database answered";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.unavailable()) << error.what();
    }
    EXPECT_THROW(Connection{url}, DatabaseError);
    cluster_->start();
    // The broken connection is replaced on the next call.
    EXPECT_EQ(db.query("SELECT 41 + 1").number(0, 0), 42);
}

}  // namespace
}  // namespace qvox::testing
