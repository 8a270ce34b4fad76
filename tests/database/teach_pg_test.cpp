// The teachers' API against PostgreSQL: the same table as the file store's,
// with a class's results read back through q_vox_server export --class.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "database/connection.h"
#include "tests/database/cluster_suite.h"
#include "tests/server/server_process.h"
#include "tests/server/teach_api_table.h"

namespace qvox::testing {
namespace {

// Fills the shared TeachServer table with callbacks that reach PostgreSQL: a server process on a
// fresh database, the user, export and results programs, and direct SQL. The checks in
// teach_api_table then run unchanged against this store.
class TeachPg : public ClusterSuite {
protected:
    void SetUp() override {
        url_ = freshDatabase();
        server_ = std::make_unique<ServerProcess>(QVOX_SERVER_PROGRAM, folder_.path().string(),
                                                  std::vector<std::string>{"--database", url_});
        table.port = server_->port();
        // The password goes to the program on standard input, ended by a newline.
        table.addUser = [this](const std::string& name, const std::string& password) {
            const RunResult added = runProgram(QVOX_SERVER_PROGRAM, {"user", "add", name, "--database", url_}, password + "\n");
            ASSERT_EQ(added.exitCode, 0) << added.output;
        };
        // The folder argument is ignored. The call is q_vox_results --summary --json, optionally
        // --leave-out-flagged, then --class with the name and the URL.
        table.summaryJson = [this](const std::string&, const std::string& name, bool leaveOut) {
            std::vector<std::string> args{"--summary", "--json"};
            if (leaveOut) args.emplace_back("--leave-out-flagged");
            for (const std::string& more : {std::string("--class"), name, url_}) args.push_back(more);
            return runProgram(QVOX_RESULTS_PROGRAM, args).output;
        };
        table.classResults = [this](const std::string& folder, const std::string& name) {
            EXPECT_EQ(folder, "");  // a class in the database has no folder
            TempDir out;
            const RunResult exported =
                runProgram(QVOX_SERVER_PROGRAM, {"export", "--database", url_, out.path().string(), "--class", name});
            EXPECT_EQ(exported.exitCode, 0) << exported.output;
            // Read in binary so CR LF line ends are returned unchanged.
            std::ifstream in(out.file("q_vox_dat.txt"), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        // Moves finished_at back by `days` on every test, which makes them look old to retention.
        table.ageFinishedTests = [this](int days) {
            database::Connection(url_).query("UPDATE tests SET finished_at = finished_at - $1::integer * interval '1 day'",
                                             {days});
        };
        table.setsKept = [this] {
            return database::Connection(url_).query("SELECT count(*) FROM answered_sets").number(0, 0);
        };
    }
    // Members are destroyed in reverse order, so server_ stops before folder_, the folder it runs
    // in, is removed.
    std::string url_;
    TempDir folder_;
    std::unique_ptr<ServerProcess> server_;
    TeachServer table;
};

TEST_F(TeachPg, SignIn) { checkSignIn(table); }
TEST_F(TeachPg, EveryTeacherRouteRefusesStrangers) { checkEveryTeacherRouteRefusesStrangers(table); }
TEST_F(TeachPg, TheTakersTableSendsOnlyChanges) { checkTheTakersTableSendsOnlyChanges(table); }
TEST_F(TeachPg, OldAnswersGoAndTheClassKeepsItsTests) { checkOldAnswersGoAndTheClassKeepsItsTests(table); }
TEST_F(TeachPg, TheReportsComeAsPdf) { checkTheReportsComeAsPdf(table); }
// After the shared check, an unknown class must fail in both programs with the same message: exit
// 1 from the server export and 2 from q_vox_results. Neither may write a file.
TEST_F(TeachPg, AClassGivesOneAttemptAndCloses) {
    checkAClassGivesOneAttemptAndCloses(table);
    TempDir out;
    const RunResult unknown =
        runProgram(QVOX_SERVER_PROGRAM, {"export", "--database", url_, out.path().string(), "--class", "no such class"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.output.find("no class named no such class"), std::string::npos) << unknown.output;
    const RunResult unknownByResults = runProgram(
        QVOX_RESULTS_PROGRAM, {"--export", out.path().string(), "--database", url_, "--class", "no such class"});
    EXPECT_EQ(unknownByResults.exitCode, 2);
    EXPECT_NE(unknownByResults.output.find("no class named no such class"), std::string::npos) << unknownByResults.output;
    EXPECT_FALSE(std::filesystem::exists(out.file("q_vox_dat.txt")));

    // q_vox_results reads the one class too: its one finished test, not the plain one beside it.
    const RunResult csv = runProgram(QVOX_RESULTS_PROGRAM, {"--csv", "--class", "cleo/Year 9 English", url_});
    EXPECT_EQ(csv.exitCode, 0) << csv.output;
    EXPECT_NE(csv.output.find("P 042/x"), std::string::npos) << csv.output;
    // Two newlines mean a header line and one row.
    EXPECT_EQ(std::count(csv.output.begin(), csv.output.end(), '\n'), 2) << csv.output;
    // --class is refused with exit 2 when the source is a file rather than a database URL.
    EXPECT_EQ(runProgram(QVOX_RESULTS_PROGRAM, {"--csv", "--class", "Year 9 English", "q_vox_dat.txt"}).exitCode, 2);
}

}  // namespace
}  // namespace qvox::testing
