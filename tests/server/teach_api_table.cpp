/*
 * Drives a running teacher server over HTTP through `request` and checks its replies with gtest,
 * one check function per area: sign-in and its limits, refusal of strangers and cross-site
 * requests, attempts and closing of a class, the takers table and class files, removal of old
 * answers, PDF reports and their scratch folders, and downloads that fail. The helpers in the
 * unnamed namespace sign in, make a class, read its join token, start tests and answer all twenty
 * sets. Each check adds its own users and classes on the server it is given, and finishes its own
 * tests through `answerAll` before it looks at results.
 */
#include "tests/server/teach_api_table.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "tests/server/server_process.h"

namespace qvox::testing {
namespace {

using nlohmann::json;
using Headers = std::vector<std::pair<std::string, std::string>>;

// The server's own origin: the Host the test client sends.
constexpr const char* kOwnOrigin = "http://127.0.0.1";

// Builds the headers of a teacher's request. Origin is always sent, defaulting to the server's own
// origin so that changing requests pass the same-origin check. An empty cookie sends no Cookie
// header at all, so the request is anonymous.
Headers as(const TeachServer&, const std::string& cookie, const std::string& from = {}) {
    Headers headers{{"Origin", from.empty() ? kOwnOrigin : from}};
    if (!cookie.empty()) headers.emplace_back("Cookie", "qvox_session=" + cookie);
    return headers;
}

// Signs in; returns the session cookie's value.
std::string signIn(const TeachServer& server, const std::string& user, const std::string& password) {
    // Signs in from the server's own origin with no session, the way the sign-in page does.
    const Reply reply = request(server.port, "POST", "/api/session", json{{"user", user}, {"password", password}}.dump(),
                                as(server, ""));
    EXPECT_EQ(reply.status, 200u) << reply.body;
    // With no Set-Cookie header the string is empty: find('=') gives npos, npos + 1 wraps to 0,
    // and substr(0, npos) of an empty string is empty. A failed sign-in therefore yields an empty
    // cookie, and `as` then sends later requests anonymously.
    const std::string setCookie = reply.headers.count("set-cookie") ? reply.headers.at("set-cookie") : "";
    // For "qvox_session=abc; HttpOnly" the value starts at 13, ';' is at 16, and the length 3
    // gives "abc".
    const std::size_t start = setCookie.find('=') + 1;
    return setCookie.substr(start, setCookie.find(';') - start);
}

// A 201 is expected. The body is parsed in any case, so a reply that is not JSON throws here.
json makeClass(const TeachServer& server, const std::string& cookie, const json& settings) {
    const Reply reply = request(server.port, "POST", "/api/classes", settings.dump(), as(server, cookie));
    EXPECT_EQ(reply.status, 201u) << reply.body;
    return json::parse(reply.body);
}

// Takes everything after the first "class=", so the token must be the link's last parameter.
std::string tokenOf(const json& record) {
    const std::string link = record["link"];
    return link.substr(link.find("class=") + 6);
}

// A taker's request: no headers are passed, so it carries no session cookie and no Origin.
Reply startTest(const TeachServer& server, const json& body) {
    return request(server.port, "POST", "/api/tests", body.dump());
}

// Posts sets 1 to 20 with the same answers and response times. Returns the reply to set 20, which
// carries the finish outcome, such as "saved" and "return_url".
json answerAll(const TeachServer& server, const std::string& test) {
    json last;
    for (int set = 1; set <= 20; ++set) {
        const Reply reply = request(server.port, "POST", "/api/tests/" + test + "/sets/" + std::to_string(set),
                                    R"({"answers":"yynyny","rt_ms":[500,600,700,800,900,1000]})");
        EXPECT_EQ(reply.status, 200u) << reply.body;
        last = json::parse(reply.body);
    }
    return last;
}

}  // namespace

// Checks failed and good sign-ins, the session cookie's attributes, the origin check and the
// limits on failed tries per name and per address.
void checkSignIn(const TeachServer& server) {
    server.addUser("ana", "correct horse battery");
    const json wrongPassword{{"user", "ana"}, {"password", "not her password"}};
    const json wrongName{{"user", "nobody"}, {"password", "correct horse battery"}};
    const Reply a = request(server.port, "POST", "/api/session", wrongPassword.dump(), as(server, ""));
    const Reply b = request(server.port, "POST", "/api/session", wrongName.dump(), as(server, ""));
    EXPECT_EQ(a.status, 401u);
    // A wrong password and an unknown name get the same body, so a reply does not tell which names
    // exist.
    EXPECT_EQ(a.body, b.body);
    EXPECT_EQ(a.headers.count("set-cookie"), 0u);

    const Reply ok = request(server.port, "POST", "/api/session",
                             json{{"user", "ana"}, {"password", "correct horse battery"}}.dump(), as(server, ""));
    ASSERT_EQ(ok.status, 200u);
    const std::string cookie = ok.headers.at("set-cookie");
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("Path=/"), std::string::npos) << cookie;
    // The first 64 characters after '=' are the session value, and they must be lowercase hex.
    const std::string secret = cookie.substr(cookie.find('=') + 1, 64);
    EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos) << cookie;
    EXPECT_EQ(ok.headers.at("cache-control"), "no-store");
    // The new session, sent back as a cookie, is recognised as Ana's.
    EXPECT_EQ(json::parse(request(server.port, "GET", "/api/session", "", as(server, secret)).body)["user"], "ana");

    // Sign-in from a page elsewhere is refused before the password is looked at.
    EXPECT_EQ(request(server.port, "POST", "/api/session", ok.body, as(server, "", "http://evil.example")).status, 403u);

    // Five failures for a name: the sixth try waits, even with the right password.
    server.addUser("bo", "bo's long password");
    // The trailing argument gives these five failures for "bo" one client address.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(request(server.port, "POST", "/api/session", json{{"user", "bo"}, {"password", "guess " + std::to_string(i)}}.dump(),
                          as(server, ""), "127.0.0.2")
                      .status,
                  401u);
    // The right password from a different address is still refused, so the limit here counts tries
    // per name, not per address.
    const Reply limited = request(server.port, "POST", "/api/session",
                                  json{{"user", "bo"}, {"password", "bo's long password"}}.dump(), as(server, ""), "127.0.0.3");
    // The 429 must carry a Retry-After header with a positive number of seconds.
    EXPECT_EQ(limited.status, 429u);
    ASSERT_TRUE(limited.headers.count("retry-after"));
    EXPECT_GT(std::stoi(limited.headers.at("retry-after")), 0);
    // And five from one address, whatever the names.
    for (int i = 0; i < 5; ++i)
        request(server.port, "POST", "/api/session", json{{"user", "x" + std::to_string(i)}, {"password", "p"}}.dump(),
                as(server, ""), "127.0.0.4");
    EXPECT_EQ(request(server.port, "POST", "/api/session", json{{"user", "ana"}, {"password", "correct horse battery"}}.dump(),
                      as(server, ""), "127.0.0.4")
                  .status,
              429u);
}

// Each teacher route is tried with no session, with a session that was signed out, and with
// another teacher's session. Changing routes are also tried from a foreign origin and with no
// origin marker at all. Afterwards the class must be unchanged and hidden from the other teacher.
void checkEveryTeacherRouteRefusesStrangers(const TeachServer& server) {
    server.addUser("owner", "the owner's password");
    server.addUser("other", "the other's password");
    const std::string owner = signIn(server, "owner", "the owner's password");
    const std::string other = signIn(server, "other", "the other's password");
    // A second sign-in as the owner makes a separate session, so ending it below leaves `owner`
    // valid.
    const std::string ended = signIn(server, "owner", "the owner's password");
    ASSERT_EQ(request(server.port, "DELETE", "/api/session", "", as(server, ended)).status, 204u);
    const json record = makeClass(server, owner, {{"name", "4a"}});
    // Class routes are built from the numeric id in the creation reply.
    const std::string path = "/api/classes/" + std::to_string(record["class"].get<long long>());

    struct Route {
        const char* method;
        std::string target;
        std::string body;
        bool ownsAClass;  // the path names one class: another teacher gets 404
    };
    const Route routes[] = {
        {"GET", "/api/session", "", false},
        {"DELETE", "/api/session", "", false},
        {"GET", "/api/classes", "", false},
        {"POST", "/api/classes", R"({"name":"4b"})", false},
        {"GET", path, "", true},
        {"PATCH", path, R"({"open":false})", true},
        {"POST", path + "/attempts", R"({"taker":"Ana"})", true},
    };
    // Every forged attempt below must be refused. If the DELETE of /api/session sent with the
    // owner's cookie got through, the owner would be signed out and the later checks would fail
    // with 401.
    for (const Route& route : routes) {
        SCOPED_TRACE(std::string(route.method) + " " + route.target);
        // Only non-GET routes go through the origin check, so only they get the two forged-origin
        // tries.
        const bool changes = std::string(route.method) != "GET";
        EXPECT_EQ(request(server.port, route.method, route.target, route.body, as(server, "")).status, 401u);
        EXPECT_EQ(request(server.port, route.method, route.target, route.body, as(server, ended)).status, 401u);
        if (route.ownsAClass) {
            // Another teacher gets 404 rather than 403, so a class that is not theirs looks like
            // one that does not exist.
            EXPECT_EQ(request(server.port, route.method, route.target, route.body, as(server, other)).status, 404u);
        }
        if (changes) {
            EXPECT_EQ(request(server.port, route.method, route.target, route.body, as(server, owner, "http://evil.example"))
                          .status,
                      403u);
            // Neither Origin nor Sec-Fetch-Site: not from the server's pages either.
            EXPECT_EQ(request(server.port, route.method, route.target, route.body,
                              Headers{{"Cookie", "qvox_session=" + owner}})
                          .status,
                      403u);
        }
    }
    // None of it changed the class.
    const Reply still = request(server.port, "GET", path, "", as(server, owner));
    // The PATCH to close the class was refused each time, so the class is still open.
    EXPECT_EQ(json::parse(still.body)["open"], true) << still.body;
    // Teacher replies must not be cached by the browser.
    EXPECT_EQ(still.headers.at("cache-control"), "no-store");
    // The same-origin marker of a fetch counts as the server's own page.
    EXPECT_EQ(request(server.port, "PATCH", path, R"({"open":true})",
                      Headers{{"Cookie", "qvox_session=" + owner}, {"Sec-Fetch-Site", "same-origin"}})
                  .status,
              200u);
    // Another teacher's list does not hold it.
    EXPECT_EQ(json::parse(request(server.port, "GET", "/api/classes", "", as(server, other)).body)["classes"].size(), 0u);
}

// One class is set up with the class's code 321, one attempt per taker, a return link with an {id}
// placeholder and the ID taken from the link. The check then covers joining, refusal of a second
// attempt, a teacher's grant of one more attempt, closing, and bad settings.
void checkAClassGivesOneAttemptAndCloses(const TeachServer& server) {
    server.addUser("cleo", "cleo's long password");
    const std::string cookie = signIn(server, "cleo", "cleo's long password");
    const json record = makeClass(server, cookie,
                                  {{"name", "Year 9 English"}, {"code", "class"}, {"class_code", 321}, {"attempts", "one"},
                                   {"return_link", "https://pool.example/done?p={id}&s=1"}, {"id_from_link", true}});
    const std::string token = tokenOf(record);
    // The join token is 32 characters long.
    EXPECT_EQ(token.size(), 32u);
    const std::string path = "/api/classes/" + std::to_string(record["class"].get<long long>());

    const json joined = json::parse(request(server.port, "GET", "/api/join/" + token).body);
    // The join reply tells only whether there is a return link (true), never its URL.
    EXPECT_EQ(joined, (json{{"name", "Year 9 English"}, {"open", true}, {"code", "class"}, {"id_from_link", true},
                            {"show_scores", true}, {"return_link", true}}));
    // An unknown token is 404 both for the join page and for starting a test.
    EXPECT_EQ(request(server.port, "GET", "/api/join/" + std::string(32, '0')).status, 404u);
    EXPECT_EQ(startTest(server, {{"identity", "Zed"}, {"class", std::string(32, '0')}}).status, 404u);

    // The ID from the link is the identity; the class's code is the code.
    const Reply first = startTest(server, {{"identity", "typed"}, {"class", token}, {"id", "P 042/x"}, {"code", 5}});
    ASSERT_EQ(first.status, 201u) << first.body;
    EXPECT_EQ(json::parse(first.body)["code"], 321);
    const std::string test = json::parse(first.body)["test"];
    EXPECT_EQ(json::parse(request(server.port, "GET", "/api/tests/" + test).body)["identity"], "P 042/x");
    // The same ID again, while the first is under way: refused.
    const Reply again = startTest(server, {{"identity", "someone"}, {"class", token}, {"id", "P 042/x"}});
    // The same ID while its first test is unfinished counts as the attempt already used.
    EXPECT_EQ(again.status, 409u);
    EXPECT_EQ(json::parse(again.body)["reason"], "attempt_used");

    // Typed names are one taker however they are spaced or cased.
    ASSERT_EQ(startTest(server, {{"identity", "Émile Zola"}, {"class", token}}).status, 201u);
    // Surrounding and repeated spaces and letter case are ignored, so this is the same taker as
    // "Émile Zola".
    EXPECT_EQ(startTest(server, {{"identity", "  ÉMILE   zola "}, {"class", token}}).status, 409u);
    // One more for Émile, from the teacher: once.
    const Reply allowed = request(server.port, "POST", path + "/attempts", R"({"taker":"émile zola"})", as(server, cookie));
    EXPECT_EQ(allowed.status, 200u) << allowed.body;
    // Without the accent it is a different taker, with an attempt of its own.
    EXPECT_EQ(startTest(server, {{"identity", "Emile Zola"}, {"class", token}}).status, 201u);  // another name
    // Uses the one granted attempt.
    EXPECT_EQ(startTest(server, {{"identity", "émile zola"}, {"class", token}}).status, 201u);
    // The grant is spent, so a third start is refused.
    EXPECT_EQ(startTest(server, {{"identity", "Émile Zola"}, {"class", token}}).status, 409u);

    // Closed: no new test, but the one under way finishes and is saved in the class.
    ASSERT_EQ(request(server.port, "PATCH", path, R"({"open":false})", as(server, cookie)).status, 200u);
    EXPECT_EQ(json::parse(request(server.port, "GET", "/api/join/" + token).body)["open"], false);
    const Reply closed = startTest(server, {{"identity", "Late Comer"}, {"class", token}});
    EXPECT_EQ(closed.status, 403u);
    EXPECT_EQ(json::parse(closed.body)["reason"], "closed");
    const json last = answerAll(server, test);
    EXPECT_EQ(last["saved"], true) << last;
    // {id} is filled with the taker's ID percent-encoded: the space becomes %20 and the slash %2F.
    EXPECT_EQ(last["return_url"], "https://pool.example/done?p=P%20042%2Fx&s=1");

    const json shown = json::parse(request(server.port, "GET", path, "", as(server, cookie)).body);
    // The class's results file holds one line: only the first test was finished, and the Émile
    // tests were merely started.
    const std::string results = server.classResults(shown.value("folder", ""), "Year 9 English");
    EXPECT_NE(results.find("P 042/x"), std::string::npos) << results;
    EXPECT_EQ(std::count(results.begin(), results.end(), '\n'), 1) << results;

    // A test without a class works as it always has.
    EXPECT_EQ(startTest(server, {{"identity", "Plain"}, {"code", 12}}).status, 201u);
    // Class settings that make no sense are refused.
    for (const json& bad : {json{{"name", " "}}, json{{"name", "x"}, {"code", "any"}},
                            json{{"name", "x"}, {"return_link", "javascript:alert(1)"}},
                            json{{"name", "x"}, {"attempts", 2}}, json{{"name", "x"}, {"class_code", 10000}}})
        EXPECT_EQ(request(server.port, "POST", "/api/classes", bad.dump(), as(server, cookie)).status, 400u) << bad;
    // A second class with a name this teacher already uses is 409.
    EXPECT_EQ(request(server.port, "POST", "/api/classes", R"({"name":"Year 9 English"})", as(server, cookie)).status,
              409u);
}

}  // namespace qvox::testing

namespace qvox::testing {

// Checks that the takers list, polled with a cursor, returns the class's takers and later only
// what changed. It also covers the class's files, derived CSVs, glance figures, QR code, and their
// refusal to another teacher.
void checkTheTakersTableSendsOnlyChanges(const TeachServer& server) {
    server.addUser("dee", "dee's long password");
    server.addUser("eli", "eli's long password");
    const std::string cookie = signIn(server, "dee", "dee's long password");
    const json record = makeClass(server, cookie, {{"name", "5c"}, {"attempts", "any"}});
    const std::string token = tokenOf(record);
    const std::string path = "/api/classes/" + std::to_string(record["class"].get<long long>()) + "/takers";
    // Fetches the takers list changed since the given cursor as the class's teacher, expecting
    // 200.
    const auto takers = [&](long long since) {
        const Reply reply = request(server.port, "GET", path + "?since=" + std::to_string(since), "", as(server, cookie));
        EXPECT_EQ(reply.status, 200u) << reply.body;
        return json::parse(reply.body);
    };
    // A new class has no takers.
    EXPECT_EQ(takers(0)["takers"].size(), 0u);

    const std::string ana = json::parse(startTest(server, {{"identity", "Ana"}, {"class", token}}).body)["test"];
    const std::string bo = json::parse(startTest(server, {{"identity", "Bo"}, {"class", token}}).body)["test"];
    // A test with no class does not appear in any class's list.
    ASSERT_EQ(startTest(server, {{"identity", "Plain"}, {"code", 3}}).status, 201u);  // no class: not listed
    json first = takers(0);
    ASSERT_EQ(first["takers"].size(), 2u) << first;
    // Ana started first, so she comes first. She is on set 1 of attempt 1, and "raw" appears only
    // once a test is finished.
    EXPECT_EQ(first["takers"][0]["identity"], "Ana");
    EXPECT_EQ(first["takers"][0]["set"], 1);
    EXPECT_EQ(first["takers"][0]["attempt"], 1);
    EXPECT_EQ(first["takers"][0].count("raw"), 0u);
    EXPECT_EQ(first["takers"][0]["id"].get<std::string>().size(), 16u);
    // The listed id is 16 characters and does not contain the start of the test's token, so the
    // list does not reveal the token.
    EXPECT_EQ(first["takers"][0]["id"].get<std::string>().find(ana.substr(0, 8)), std::string::npos);
    // Nothing new: nothing sent (a change younger than a few seconds may
    // come again with PostgreSQL, never a change older than the cursor).
    long long cursor = first["cursor"];
    json quiet = takers(cursor);
    // Only checks that no entry claims a set 2, since recent changes may be repeated.
    for (const json& entry : quiet["takers"]) EXPECT_NE(entry["set"], 2) << quiet;

    answerAll(server, bo);
    // Polling from the last cursor must include Bo's finish, as the last entry, with scores, flags
    // and "saved".
    json later = takers(quiet["cursor"].get<long long>());
    ASSERT_GE(later["takers"].size(), 1u) << later;
    const json& done = later["takers"].back();
    EXPECT_EQ(done["identity"], "Bo");
    EXPECT_TRUE(done.contains("finished")) << done;
    EXPECT_TRUE(done.contains("raw") && done.contains("adjusted") && done["flags"].is_array()) << done;
    EXPECT_EQ(done["saved"], true);
    // Ana, unchanged, is at most sent again as she was.
    for (const json& entry : later["takers"])
        if (entry["identity"] == "Ana") { EXPECT_EQ(entry["set"], 1) << later; }

    // A second test of Ana's is her attempt 2.
    startTest(server, {{"identity", " ANA "}, {"class", token}});
    const json all = takers(0);
    // Ana's second test is the last entry of the full list.
    EXPECT_EQ(all["takers"].back()["attempt"], 2) << all;

    // The class's files as stored, and its link as a QR code.
    const std::string classPath = "/api/classes/" + std::to_string(record["class"].get<long long>());
    const Reply results = request(server.port, "GET", classPath + "/files/q_vox_dat.txt", "", as(server, cookie));
    EXPECT_EQ(results.status, 200u);
    // The file is served exactly as stored in the folder named "dee/5c", the teacher's name and
    // the class's.
    EXPECT_EQ(results.body, server.classResults(record.value("folder", ""), "dee/5c"));
    EXPECT_NE(results.body.find("Bo"), std::string::npos);
    EXPECT_NE(results.headers.at("content-disposition").find("attachment; filename=\"5c-"), std::string::npos);
    const Reply items = request(server.port, "GET", classPath + "/files/q_vox_items.csv", "", as(server, cookie));
    // 121 lines: the header plus 120 rows for Bo's finished test, 20 sets of 6 answers.
    EXPECT_EQ(std::count(items.body.begin(), items.body.end(), '\n'), 121) << items.body.substr(0, 200);
    // The database in the class's folder is not among the files that can be downloaded.
    EXPECT_EQ(request(server.port, "GET", classPath + "/files/q_vox_tests.sqlite", "", as(server, cookie)).status, 404u);
    // What the command line computes from them, as it computes it.
    const Reply csv = request(server.port, "GET", classPath + "/files/results.csv", "", as(server, cookie));
    EXPECT_EQ(csv.status, 200u) << csv.body;
    // Sent as it is made: no length known beforehand.
    EXPECT_EQ(csv.headers.at("transfer-encoding"), "chunked");
    // Two lines: a header and Bo's one finished test.
    EXPECT_EQ(std::count(csv.body.begin(), csv.body.end(), '\n'), 2) << csv.body;
    EXPECT_NE(csv.body.find("Bo"), std::string::npos);
    EXPECT_NE(csv.headers.at("content-disposition").find("-results.csv\""), std::string::npos);
    // Compared byte for byte only when the fixture provides its own results.csv computation.
    if (server.resultsCsv) { EXPECT_EQ(csv.body, server.resultsCsv(record.value("folder", ""))); }
    const Reply matrix = request(server.port, "GET", classPath + "/files/matrix.csv", "", as(server, cookie));
    // The matrix has a column for each of the 120 items, up to p120.
    EXPECT_NE(matrix.body.find("p120"), std::string::npos) << matrix.body.substr(0, 300);
    EXPECT_EQ(request(server.port, "GET", classPath + "/files/items.csv", "", as(server, cookie)).status, 200u);
    const Reply summary = request(server.port, "GET", classPath + "/summary", "", as(server, cookie));
    EXPECT_NE(summary.body.find("records: 1"), std::string::npos) << summary.body;
    // The class at a glance as the page draws it: the command line's figures.
    for (const bool leaveOut : {false, true}) {
        const Reply glance = request(server.port, "GET", classPath + "/glance" + (leaveOut ? "?leave_out_flagged=1" : ""),
                                     "", as(server, cookie));
        ASSERT_EQ(glance.status, 200u) << glance.body;
        EXPECT_EQ(glance.headers.at("content-type"), "application/json");
        const json figures = json::parse(glance.body);
        EXPECT_EQ(figures["records"].get<int>() + figures["left_out"].get<int>(), 1) << figures;
        // Bo answered yes to made-up words: the switch leaves him out.
        EXPECT_EQ(figures["left_out"], leaveOut ? 1 : 0) << figures;
        // The histogram has 20 counts, and none when Bo is left out.
        EXPECT_EQ(figures["histogram"]["counts"].size(), leaveOut ? 0u : 20u) << figures;
        EXPECT_EQ(glance.body, server.summaryJson(record.value("folder", ""), "dee/5c", leaveOut));
    }
    const Reply qr = request(server.port, "GET", classPath + "/qr.svg", "", as(server, cookie));
    EXPECT_EQ(qr.status, 200u);
    EXPECT_EQ(qr.headers.at("content-type"), "image/svg+xml");
    EXPECT_EQ(qr.body.rfind("<svg", 0), 0u);

    // Another teacher gets 404 for every class route and file, and a malformed cursor is 400.
    const std::string other = signIn(server, "eli", "eli's long password");
    EXPECT_EQ(request(server.port, "GET", path, "", as(server, other)).status, 404u);
    EXPECT_EQ(request(server.port, "GET", classPath + "/files/q_vox_dat.txt", "", as(server, other)).status, 404u);
    EXPECT_EQ(request(server.port, "GET", classPath + "/qr.svg", "", as(server, other)).status, 404u);
    EXPECT_EQ(request(server.port, "GET", classPath + "/glance", "", as(server, other)).status, 404u);
    EXPECT_EQ(request(server.port, "GET", classPath + "/files/results.csv", "", as(server, other)).status, 404u);
    EXPECT_EQ(request(server.port, "GET", path, "", as(server, "")).status, 401u);
    EXPECT_EQ(request(server.port, "GET", path + "?since=x", "", as(server, cookie)).status, 400u);
}

// A saved test older than the time answers are kept loses its sets, in the
// background; the class's list, its files and the taker's own page show it
// as before, and a test in progress goes on.
void checkOldAnswersGoAndTheClassKeepsItsTests(const TeachServer& server) {
    // Ana finishes (20 sets) and Bo stops after 5, so 25 sets are kept before ageing.
    server.addUser("fay", "fay's long password");
    const std::string cookie = signIn(server, "fay", "fay's long password");
    const json record = makeClass(server, cookie, {{"name", "6d"}, {"attempts", "any"}});
    const std::string token = tokenOf(record);
    const std::string classPath = "/api/classes/" + std::to_string(record["class"].get<long long>());
    const std::string ana = json::parse(startTest(server, {{"identity", "Ana"}, {"class", token}}).body)["test"];
    const std::string bo = json::parse(startTest(server, {{"identity", "Bo"}, {"class", token}}).body)["test"];
    answerAll(server, ana);
    for (int set = 1; set <= 5; ++set)
        ASSERT_EQ(request(server.port, "POST", "/api/tests/" + bo + "/sets/" + std::to_string(set),
                          R"({"answers":"nynyny","rt_ms":[500,600,700,800,900,1000]})")
                      .status,
                  200u);
    const auto get = [&](const std::string& path) {
        const Reply reply = request(server.port, "GET", path, "", as(server, cookie));
        EXPECT_EQ(reply.status, 200u) << path << reply.body;
        return reply.body;
    };
    // Snapshots of the takers list, the class files and Ana's own page, for comparison after her
    // sets are removed.
    const std::vector<std::string> paths = {classPath + "/takers?since=0", classPath + "/files/q_vox_dat.txt",
                                            classPath + "/files/q_vox_items.csv", classPath + "/files/results.csv",
                                            "/api/tests/" + ana};
    std::vector<std::string> before;
    for (const std::string& path : paths) before.push_back(get(path));
    ASSERT_EQ(server.setsKept(), 25);

    // Ages the finished tests by the given amount, so that the server's background removal picks
    // them up.
    server.ageFinishedTests(31);
    // Polls for up to 150 × 100 ms, 15 s, until only Bo's 5 sets remain.
    for (int wait = 0; wait < 150 && server.setsKept() != 5; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(server.setsKept(), 5) << "Ana's sets go, Bo's stay";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::string now = get(paths[i]);
        // The takers list may differ only in the "finished" time that ageing changed. Every other
        // response must be byte for byte the same.
        if (i == 0) {
            // The same entries (the cursor may move on), but for the finish
            // time the test made older.
            json got = json::parse(now)["takers"], expected = json::parse(before[i])["takers"];
            for (json* list : {&got, &expected})
                for (json& entry : *list) entry.erase("finished");
            EXPECT_EQ(got, expected) << now;
            EXPECT_TRUE(json::parse(now)["takers"][0].contains("finished")) << now;
        } else {
            EXPECT_EQ(now, before[i]) << paths[i];
        }
    }
    const std::string set = R"({"answers":"yynyny","rt_ms":[500,600,700,800,900,1000]})";
    // Ana's finished test refuses sets both at its end and at its start, even with its sets gone.
    EXPECT_EQ(request(server.port, "POST", "/api/tests/" + ana + "/sets/20", set).status, 409u);
    EXPECT_EQ(request(server.port, "POST", "/api/tests/" + ana + "/sets/1", set).status, 409u);
    // Bo's unfinished test still accepts his next set.
    EXPECT_EQ(request(server.port, "POST", "/api/tests/" + bo + "/sets/6", set).status, 200u);
}

namespace {

// What a reader copies out of a PDF (pdftotext, poppler-utils).
std::string pdfText(const std::string& pdf) {
    // Writes the PDF into a temporary folder and runs pdftotext with "-", so the text comes back
    // on standard output.
    TempDir dir;
    {
        // The inner scope closes the stream, so the file is complete before pdftotext reads it.
        std::ofstream out(dir.file("report.pdf"), std::ios::binary);
        out << pdf;
    }
    return runProgram("/usr/bin/pdftotext", {"-enc", "UTF-8", dir.file("report.pdf"), "-"}).output;
}

}  // namespace

// The class report and the taker reports, made by q_vox_results from the
// class's results: the class's name on them and every taker as typed.
void checkTheReportsComeAsPdf(const TeachServer& server) {
    // The reports are 404 with a message until a test is finished. Then both PDFs carry the Greek
    // class name and each non-ASCII taker name as typed, and another teacher gets 404. Where the
    // fixture has a scratch folder, it also checks that no temporary folder outlives a download,
    // even an abandoned one.
    server.addUser("fay", "fay's long password");
    server.addUser("gus", "gus's long password");
    const std::string cookie = signIn(server, "fay", "fay's long password");
    const json record = makeClass(server, cookie, {{"name", "Year 8 Ελληνικά"}});
    const std::string classPath = "/api/classes/" + std::to_string(record["class"].get<long long>());
    const std::string reports[] = {"class-report.pdf", "taker-reports.pdf"};
    for (const std::string& file : reports) {
        const Reply none = request(server.port, "GET", classPath + "/files/" + file, "", as(server, cookie));
        EXPECT_EQ(none.status, 404u) << file;
        EXPECT_NE(none.body.find("no test of this class is finished yet"), std::string::npos) << none.body;
    }
    // Greek and Vietnamese names check that both the text and the fonts come through the PDF
    // unchanged.
    const std::vector<std::string> names = {"Αλέξης Παππάς", "Nguyễn Thị Ánh", "Bo"};
    for (const std::string& name : names) {
        const Reply started = startTest(server, {{"identity", name}, {"class", tokenOf(record)}});
        ASSERT_EQ(started.status, 201u) << started.body;
        answerAll(server, json::parse(started.body)["test"]);
    }
    for (const std::string& file : reports) {
        SCOPED_TRACE(file);
        const Reply pdf = request(server.port, "GET", classPath + "/files/" + file, "", as(server, cookie));
        ASSERT_EQ(pdf.status, 200u) << pdf.body;
        EXPECT_EQ(pdf.headers.at("content-type"), "application/pdf");
        EXPECT_EQ(pdf.body.rfind("%PDF-", 0), 0u);
        EXPECT_NE(pdf.headers.at("content-disposition").find("-" + file + "\""), std::string::npos);
        const std::string text = pdfText(pdf.body);
        EXPECT_NE(text.find("Year 8 Ελληνικά"), std::string::npos) << text.substr(0, 400);
        // Each name must end a line of the extracted text, not merely appear inside other text.
        for (const std::string& name : names) EXPECT_NE(text.find(name + "\n"), std::string::npos) << name;
    }
    // Bo answered like the others: with flagged takers left out, none is.
    const Reply leftOut =
        request(server.port, "GET", classPath + "/files/class-report.pdf?leave_out_flagged=1", "", as(server, cookie));
    EXPECT_EQ(leftOut.status, 200u);

    const std::string other = signIn(server, "gus", "gus's long password");
    for (const std::string& file : reports)
        EXPECT_EQ(request(server.port, "GET", classPath + "/files/" + file, "", as(server, other)).status, 404u);

    // Without a scratch folder to inspect, the cleanup part is skipped.
    if (server.scratch.empty()) return;
    // Each PDF's temporary folder goes once it is sent, and when the browser
    // gives the download up before its end: left behind, they would fill the disk.
    const auto leftOver = [&] {
        // Counts the scratch entries named with the server's temporary prefix.
        return std::count_if(std::filesystem::directory_iterator(server.scratch), std::filesystem::directory_iterator(),
                             [](const auto& entry) { return entry.path().filename().string().starts_with("q_vox_server-"); });
    };
    EXPECT_EQ(leftOver(), 0);
    // A raw connection is used so that it can be dropped in the middle of the reply.
    const int gone = openIdleConnection(server.port);
    ASSERT_GE(gone, 0);
    // Requests taker reports with the session cookie and no Origin, which is enough for a GET.
    sendAll(gone, "GET " + classPath + "/files/taker-reports.pdf HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: qvox_session=" +
                      cookie + "\r\n\r\n");
    // The head comes once the PDF is made; the client leaves after its first bytes.
    const timeval patience{60, 0};
    ::setsockopt(gone, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    // Reading at most 64 bytes and then closing abandons the download after its first bytes.
    char head[64];
    EXPECT_GT(::recv(gone, head, sizeof head, 0), 0);
    ::close(gone);
    // Waits up to 600 × 50 ms, 30 s, for the server to remove the abandoned download's folder.
    for (int tries = 0; tries < 600 && leftOver() != 0; ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(leftOver(), 0);
}

}  // namespace qvox::testing

namespace qvox::testing {

// The fixture's derived files fail in different ways. results.csv is cut off after its first
// chunk, matrix.csv fails before its head, and items.csv reports skipped lines. The check makes
// sure none of them looks like a whole download and that the server keeps answering.
void checkAFailedDownloadIsNeverTakenForWhole(const TeachServer& server) {
    server.addUser("fay", "fay's long password");
    const std::string cookie = signIn(server, "fay", "fay's long password");
    const json record = makeClass(server, cookie, {{"name", "6a"}});
    const std::string files = "/api/classes/" + std::to_string(record["class"].get<long long>()) + "/files/";

    // Cut off after its first bytes went out: the connection ends without
    // the last chunk, which a browser reports as a failed download.
    const int fd = openIdleConnection(server.port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, "GET " + files + "results.csv HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: qvox_session=" +
                                cookie + "\r\n\r\n"));
    // Reads whatever arrives within the given time on a raw connection, since a cut-off chunked
    // reply never ends properly.
    const std::string raw = receiveFor(fd, 10000);
    ::close(fd);
    EXPECT_EQ(raw.rfind("HTTP/1.1 200", 0), 0u) << raw;
    EXPECT_NE(raw.find("Transfer-Encoding: chunked"), std::string::npos) << raw;
    EXPECT_NE(raw.find("first,1"), std::string::npos) << raw;
    // The reply must not end with "0\r\n\r\n", the zero-length last chunk that marks a finished
    // chunked body. min keeps substr in range when fewer than 5 bytes arrived.
    EXPECT_NE(raw.substr(raw.size() - std::min<std::size_t>(raw.size(), 5)), "0\r\n\r\n") << raw;

    // Failed before anything was sent: a status that says so.
    const Reply matrix = request(server.port, "GET", files + "matrix.csv", "", as(server, cookie));
    // Failing before any byte is sent, the server can still answer with a JSON error and 503.
    EXPECT_EQ(matrix.status, 503u) << matrix.body;
    EXPECT_EQ(matrix.headers.at("content-type"), "application/json");

    // Skipped lines reported, the rest written: that output is whole.
    const Reply items = request(server.port, "GET", files + "items.csv", "", as(server, cookie));
    EXPECT_EQ(items.status, 200u);
    // The output holds only the header line and is reported as a success.
    EXPECT_EQ(items.body, "item,p\n");

    // And the server goes on.
    EXPECT_EQ(request(server.port, "GET", "/api/session", "", as(server, cookie)).status, 200u);
}

}  // namespace qvox::testing
