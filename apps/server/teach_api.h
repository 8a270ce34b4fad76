// The teachers' side of the API, joined to the Api's route table:
//
//   POST   /api/session               {"user", "password"}: sign in (a cookie)
//   GET    /api/session               who is signed in
//   DELETE /api/session               sign out
//   POST   /api/classes               a new class
//   GET    /api/classes               the teacher's classes
//   GET    /api/classes/ID            one of them
//   PATCH  /api/classes/ID            {"open": true|false}
//   POST   /api/classes/ID/attempts   {"taker": "..."}: one more attempt
//   GET    /api/classes/ID/takers?since=CURSOR   the tests that changed since
//   GET    /api/classes/ID/qr.svg     the class's link as a QR code
//   GET    /api/classes/ID/files/q_vox_dat.txt, .../q_vox_items.csv   the class's files
//   GET    /api/classes/ID/files/results.csv, matrix.csv, items.csv      --csv, --matrix, --items of them
//   GET    /api/classes/ID/summary[?leave_out_flagged=1]               --summary of them
//   GET    /api/classes/ID/glance[?leave_out_flagged=1]                --summary --json of them
//
// A teacher sees only their own classes: another's is 404, as one that does
// not exist. Every request that changes something and carries the session
// cookie (and every sign-in) must come from the server's own pages (Origin,
// or Sec-Fetch-Site: same-origin), else 403. docs/api.md has the bodies.
#pragma once

#include <chrono>
#include <string>

#include "server/account_store.h"
#include "server/api.h"
#include "server/sign_in_limit.h"

namespace qvox::server {

inline constexpr const char* kSessionCookie = "qvox_session";

struct TeachOptions {
    std::string folder;         // the working folder, where class folders go; empty with PostgreSQL
    bool secureCookie = false;  // the server sits behind HTTPS
    std::chrono::seconds sessionIdle = std::chrono::hours(12);
    std::string resultsProgram;  // q_vox_results, for the CSVs and the summary; empty: none
    std::string databaseUrl;     // with PostgreSQL: what q_vox_results reads a class from
};

class TeachApi {
public:
    TeachApi(Api& api, AccountStore& accounts, TeachOptions options);

private:
    ApiResponse signIn(const RouteCall& call);
    ApiResponse signOut(const RouteCall& call);
    ApiResponse createClass(const RouteCall& call);
    ApiResponse listClasses(const RouteCall& call);
    ApiResponse showClass(const RouteCall& call);
    ApiResponse changeClass(const RouteCall& call);
    ApiResponse allowAttempt(const RouteCall& call);
    ApiResponse takers(const RouteCall& call);
    ApiResponse qrCode(const RouteCall& call);
    ApiResponse download(const RouteCall& call);
    ApiResponse summary(const RouteCall& call);
    // The same as data, with the histogram and the band profile.
    ApiResponse glance(const RouteCall& call);
    // The arguments of q_vox_results COMMAND [--leave-out-flagged] on the
    // class's files (or its rows of the database).
    std::vector<std::string> commandArguments(const ClassRecord& record, const std::string& command,
                                              bool leaveOutFlagged);
    // Its whole output, for a small answer (the class at a glance); more:
    // options of the command, after it.
    ApiResponse fromCommandLine(const ClassRecord& record, const std::string& command, bool leaveOutFlagged,
                                const char* contentType, const std::vector<std::string>& more = {});
    // The PDF q_vox_results writes for --class-report or --taker-reports,
    // with the class's name on it.
    ApiResponse reportPdf(const ClassRecord& record, const std::string& command, bool leaveOutFlagged);

    // The caller's own class named by the path's first parameter, or nothing.
    std::optional<ClassRecord> ownClass(const RouteCall& call);
    nlohmann::ordered_json classJson(const ClassRecord& record, const Request& request) const;
    // Makes the class's folder with its two empty results files; returns it relative to the working folder.
    std::string makeClassFolder(const std::string& className) const;
    std::string cookie(const std::string& value, bool clear) const;

    Api& api_;
    AccountStore& accounts_;
    TeachOptions options_;
    SignInLimit limit_;
};

// Whether a request comes from the server's own origin: its Origin names the
// Host it was sent to, or, without Origin, Sec-Fetch-Site says same-origin.
bool sameOrigin(const Request& request);

}  // namespace qvox::server
