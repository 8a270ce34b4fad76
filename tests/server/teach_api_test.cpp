// The teachers' API against the file store: accounts in the folder's SQLite
// file, each class's results in its own folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "tests/server/server_process.h"
#include "tests/server/teach_api_table.h"

namespace qvox::testing {
namespace {

// Fixture giving each test a fresh data folder with a server running on it, and a TeachServer
// whose hooks read that same folder directly, so the shared checks can hold the API's answers
// against the files and the database.
class TeachFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The reports' temporary folders go here, where the test can see them.
        ::setenv("TMPDIR", scratch.path().c_str(), 1);
        server.emplace(QVOX_SERVER_PROGRAM, dir.path().string());
        ::unsetenv("TMPDIR");
        table.scratch = scratch.path().string();
        table.port = server->port();
        table.addUser = [this](const std::string& name, const std::string& password) {
            // The password goes in on standard input with a newline, as the command reads it; a
            // failing ASSERT here returns only from this lambda, not from the check that called
            // it.
            const RunResult added = runProgram(QVOX_SERVER_PROGRAM, {"user", "add", name, dir.path().string()}, password + "\n");
            ASSERT_EQ(added.exitCode, 0) << added.output;
        };
        table.resultsCsv = [this](const std::string& folder) {
            // The results program's own CSV of the q_vox_dat.txt the server writes, for comparison
            // with what the download route sends.
            return runProgram(QVOX_RESULTS_PROGRAM, {"--csv", dir.file(folder + "/q_vox_dat.txt")}).output;
        };
        // The class name is ignored: in the file store a class is found by its folder alone.
        table.summaryJson = [this](const std::string& folder, const std::string&, bool leaveOut) {
            std::vector<std::string> args{"--summary", "--json"};
            if (leaveOut) args.emplace_back("--leave-out-flagged");
            args.push_back(dir.file(folder + "/q_vox_dat.txt"));
            return runProgram(QVOX_RESULTS_PROGRAM, args).output;
        };
        table.classResults = [this](const std::string& folder, const std::string&) {
            std::ifstream in(dir.file(folder + "/q_vox_dat.txt"), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        table.ageFinishedTests = [this](int days) {
            // The product is kept in long long because it overflows a 32-bit int: 30 days is 30 ×
            // 86,400,000 = 2,592,000,000 ms.
            sql("UPDATE tests SET finished_ms = finished_ms - " + std::to_string(days * 86'400'000LL));
        };
        // If the database cannot be opened, sql returns an empty string and std::stoll throws
        // std::invalid_argument.
        table.setsKept = [this] { return std::stoll(sql("SELECT count(*) FROM sets")); };
    }
    // Runs a statement on the folder's database beside the server; the first value of its first row.
    std::string sql(const std::string& statement) {
        sqlite3* db = nullptr;
        std::string value;
        // The file is reopened on each call; the busy timeout lets a statement wait up to 5 s
        // while the running server holds a lock, instead of failing with SQLITE_BUSY.
        if (sqlite3_open(dir.file("q_vox_tests.sqlite").c_str(), &db) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            sqlite3_exec(db, statement.c_str(), [](void* out, int, char** values, char**) {
                // Keeps the first non-null value of the first column and ignores later rows once
                // one is kept; returning 0 lets SQLite carry on, so an UPDATE, which has no rows,
                // leaves the value empty.
                if (values[0] && static_cast<std::string*>(out)->empty()) *static_cast<std::string*>(out) = values[0];
                return 0;
            }, &value, nullptr);
        }
        // Called even when opening failed, since sqlite3_open can hand back a handle on error and
        // closing a null handle does nothing.
        sqlite3_close(db);
        return value;
    }
    // Declared before the server, so they are destroyed after it: the server object goes first,
    // then its folders.
    TempDir dir;
    TempDir scratch;
    // Optional so that the server is started in SetUp, after TMPDIR is set, rather than when the
    // fixture is constructed.
    std::optional<ServerProcess> server;
    TeachServer table;
};

TEST_F(TeachFiles, SignIn) { checkSignIn(table); }
TEST_F(TeachFiles, EveryTeacherRouteRefusesStrangers) { checkEveryTeacherRouteRefusesStrangers(table); }
TEST_F(TeachFiles, TheTakersTableSendsOnlyChanges) { checkTheTakersTableSendsOnlyChanges(table); }
TEST_F(TeachFiles, TheReportsComeAsPdf) { checkTheReportsComeAsPdf(table); }
TEST_F(TeachFiles, AClassGivesOneAttemptAndCloses) { checkAClassGivesOneAttemptAndCloses(table); }
TEST_F(TeachFiles, OldAnswersGoAndTheClassKeepsItsTests) { checkOldAnswersGoAndTheClassKeepsItsTests(table); }

// Installed, the server runs the q_vox_results beside it; here that is a
// stand-in that fails at a chosen point of each download.
TEST(TeachDownloads, AFailedDownloadIsNeverTakenForWhole) {
    TempDir dir, bin;
    // The server is copied into its own folder so that the q_vox_results it runs beside itself is
    // the script written below.
    std::filesystem::copy_file(QVOX_SERVER_PROGRAM, bin.file("q_vox_server"));
    {
        std::ofstream script(bin.file("q_vox_results"));
        // --csv prints a header and one row, waits half a second, then sends SIGKILL to its own
        // shell ($$); --items prints one line and exits 2 with a complaint on stderr; any other
        // option fails at once.
        script << "#!/bin/sh\n"
                  "case \"$1\" in\n"
                  "--csv) echo 'identity,code'; echo 'first,1'; sleep 0.5; kill -9 $$ ;;\n"
                  "--items) echo 'item,p'; echo 'line 7: not a record' >&2; exit 2 ;;\n"
                  "*) echo 'cannot read the class' >&2; exit 2 ;;\n"
                  "esac\n";
    }
    // The script's stream has already been closed at the end of its block; owner_all gives the
    // read, write and execute bits the server needs to run it.
    std::filesystem::permissions(bin.file("q_vox_results"), std::filesystem::perms::owner_all);
    ServerProcess server(bin.file("q_vox_server"), dir.path().string());
    TeachServer table;
    table.port = server.port();
    table.addUser = [&dir](const std::string& name, const std::string& password) {
        // The account is added with the real server program to the same data folder that the
        // copied server serves.
        const RunResult added = runProgram(QVOX_SERVER_PROGRAM, {"user", "add", name, dir.path().string()}, password + "\n");
        ASSERT_EQ(added.exitCode, 0) << added.output;
    };
    checkAFailedDownloadIsNeverTakenForWhole(table);
}

// The cases run in order on one folder, and later ones depend on earlier ones: the second add of
// dana fails because the first succeeded, and list finds dana before remove takes it away. Exit 0
// means done, 1 refused, 2 a usage error, including a name with a leading space.
TEST_F(TeachFiles, UserCommands) {
    const std::string folder = dir.path().string();
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int exitCode;
        std::string says;
    } cases[] = {
        {{"user", "add", "dana", folder}, "long enough pw\n", 0, "Added dana"},
        {{"user", "add", "dana", folder}, "long enough pw\n", 1, "exists already"},
        {{"user", "add", "eve", folder}, "short\n", 1, "at least 10 characters"},
        {{"user", "add", "eve", folder}, "", 1, "no password"},
        {{"user", "list", folder}, "", 0, "dana"},
        {{"user", "password", "dana", folder}, "another long one\n", 0, "signed out everywhere"},
        {{"user", "password", "nobody", folder}, "another long one\n", 1, "no user nobody"},
        {{"user", "remove", "nobody", folder}, "", 1, "no user nobody"},
        {{"user", "remove", "dana", folder}, "", 0, "Removed dana"},
        {{"user", "add", "dana"}, "", 2, "usage"},
        {{"user", "frobnicate", "dana", folder}, "", 2, "usage"},
        {{"user", "add", " lead", folder}, "long enough pw\n", 2, "usage"},
        {{"user"}, "", 2, "usage"},
    };
    for (const Case& c : cases) {
        const RunResult run = runProgram(QVOX_SERVER_PROGRAM, c.args, c.input);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        // The password is never printed back.
        if (!c.input.empty()) {
            // The trailing newline is cut off, so the bare password is searched for in everything
            // the command printed.
            EXPECT_EQ(run.output.find(c.input.substr(0, c.input.size() - 1)), std::string::npos);
        }
    }
    // The old password no longer signs in; the new one does.
    runProgram(QVOX_SERVER_PROGRAM, {"user", "add", "dana", folder}, "first password\n");
    runProgram(QVOX_SERVER_PROGRAM, {"user", "password", "dana", folder}, "second password\n");
    // Both sign-ins send the same Origin header, so the 401 and the 200 differ only in the
    // password.
    EXPECT_EQ(request(server->port(), "POST", "/api/session", R"({"user":"dana","password":"first password"})",
                      {{"Origin", "http://127.0.0.1"}})
                  .status,
              401u);
    EXPECT_EQ(request(server->port(), "POST", "/api/session", R"({"user":"dana","password":"second password"})",
                      {{"Origin", "http://127.0.0.1"}})
                  .status,
              200u);
}

}  // namespace
}  // namespace qvox::testing
