// The teachers' API as a browser meets it, against any running server (the
// file store or PostgreSQL): sign-in, every teacher route against the four
// callers it must refuse, classes with one attempt, closing, rate limits.
#pragma once

#include <functional>
#include <string>

namespace qvox::testing {

struct TeachServer {
    unsigned short port = 0;
    // Adds a teacher account (as `q_vox_server user add` does).
    std::function<void(const std::string& name, const std::string& password)> addUser;
    // The bytes of a class's results file, by the class's record's "folder"
    // (file store) or its name (PostgreSQL).
    std::function<std::string(const std::string& folder, const std::string& name)> classResults;
    // q_vox_results --csv of a class's folder (file store), to compare the download with; may be empty.
    std::function<std::string(const std::string& folder)> resultsCsv;
    // The server's TMPDIR, where the test gave it one of its own; may be empty.
    std::string scratch;
    // q_vox_results --summary --json [--leave-out-flagged] of a class: its
    // folder (file store) or its name as --class takes it (PostgreSQL).
    std::function<std::string(const std::string& folder, const std::string& name, bool leaveOutFlagged)> summaryJson;
    // Makes every finished test look finished that many days earlier, and
    // counts the sets the store keeps.
    std::function<void(int days)> ageFinishedTests;
    std::function<long long()> setsKept;
};

void checkSignIn(const TeachServer& server);
void checkEveryTeacherRouteRefusesStrangers(const TeachServer& server);
void checkAClassGivesOneAttemptAndCloses(const TeachServer& server);
void checkTheTakersTableSendsOnlyChanges(const TeachServer& server);
// For a server whose q_vox_results is the stand-in of teach_api_test.cpp:
// --csv writes, waits and is killed; --matrix fails at once; --items writes
// and reports skipped lines (exit 2).
void checkAFailedDownloadIsNeverTakenForWhole(const TeachServer& server);
void checkOldAnswersGoAndTheClassKeepsItsTests(const TeachServer& server);
void checkTheReportsComeAsPdf(const TeachServer& server);

}  // namespace qvox::testing
