// q_vox_server on PostgreSQL, run as programs: several processes share one
// database, one of them dies, the database restarts; every finished test is
// stored once with the engine's very bytes, and reads back through
// q_vox_server export and q_vox_results.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "database/connection.h"
#include "engine/silent_observer.h"
#include "engine/test_run.h"
#include "tests/server/server_process.h"
#include "tests/database/same_as_files.h"
#include "tests/support/bytes.h"
#include "tests/database/cluster_suite.h"
#include "tests/support/silent_window.h"
#include "tests/support/work_dir.h"

namespace qvox::testing {
namespace {

using Json = nlohmann::json;

// A request that may find no server (killed) or be cut off: status 0 then.
Reply post(const ServerProcess& to, const std::string& target, const std::string& body) {
    try {
        return request(to.port(), "POST", target, body);
    } catch (const std::exception&) {
        return {};
    }
}
Reply get(const ServerProcess& to, const std::string& target) { return request(to.port(), "GET", target); }

constexpr const char* kIdentityUtf8 = "Zo\xC3\xAB O'Brien";  // Zoë: é in the record's code page
constexpr const char* kIdentity1252 = "Zo\xEB O'Brien";

class ServerTest : public ClusterSuite {
protected:
    // A server process on the database; its folder holds nothing, so it
    // takes the shipped word file.
    std::unique_ptr<ServerProcess> server(const std::string& url) {
        return std::make_unique<ServerProcess>(QVOX_SERVER_PROGRAM, emptyFolder_.path().string(),
                                               std::vector<std::string>{"--database", url});
    }
    TempDir emptyFolder_;
};

// The scripted taker: answer and response time of each position.
char answerAt(int position, int code) { return (position * 7 + code) % 5 < 2 ? 'n' : 'y'; }
Json timeAt(int position) { return position % 11 == 0 ? Json(nullptr) : Json(300.25 + position * 3.5); }

std::string setBody(int set, int code) {
    std::string answers;
    Json times = Json::array();
    for (int i = 1; i <= 6; ++i) {
        const int position = (set - 1) * 6 + i;
        answers += answerAt(position, code);
        times.push_back(timeAt(position));
    }
    return Json{{"answers", answers}, {"rt_ms", times}}.dump();
}

std::string createBody(int code) { return Json{{"identity", kIdentityUtf8}, {"code", code}}.dump(); }

// What the engine writes for the scripted taker with this code, finishing at
// `finished`: the result file's line and the item log's rows.
// The test id, which the server derives from its token, is the stored rows'.
std::pair<std::string, std::string> engineRecord(int code, std::chrono::system_clock::time_point finished,
                                                 const std::string& testId) {
    TempDir dir;
    writeBytes(dir.file("q_vox_dat.txt"), "");
    writeBytes(dir.file("q_vox_items.csv"), "");
    SilentObserver window(kIdentity1252, kIdentityUtf8);
    TestRun run(window, RunPaths{QVOX_WORD_FILE, dir.file("q_vox_dat.txt"), dir.file("q_vox_items.csv"),
                                 std::chrono::milliseconds(300), [finished] { return finished; }, testId});
    run.start(code, "English 10K", true);
    run.nextWord();
    for (int position = 1; position <= 120; ++position) {
        const Json time = timeAt(position);
        const std::optional<double> rt = time.is_null() ? std::nullopt : std::optional<double>(time.get<double>());
        answerAt(position, code) == 'y' ? run.answerYes(rt) : run.answerNo(rt);
    }
    const std::string items = readBytes(dir.file("q_vox_items.csv"));
    return {readBytes(dir.file("q_vox_dat.txt")), items.substr(items.find("\r\n") + 2)};
}

struct StoredRow {
    std::string line, items;
    std::chrono::system_clock::time_point finished;
};

std::vector<StoredRow> storedResults(const std::string& url) {
    database::Connection db(url);
    const database::Rows rows = db.query(
        "SELECT result_line, item_rows, ((extract(epoch FROM finished_at) * 1000000)::bigint)::text "
        "FROM results ORDER BY finish_seq",
        {}, true);
    std::vector<StoredRow> out;
    for (int i = 0; i < rows.size(); ++i)
        out.push_back({rows.text(i, 0), rows.text(i, 1),
                       std::chrono::system_clock::time_point(std::chrono::microseconds(std::stoll(rows.text(i, 2))))});
    return out;
}

void expectEngineBytes(const StoredRow& stored, int code) {
    const std::size_t rowEnd = stored.items.find("\r\n");
    const std::size_t idStart = stored.items.rfind(',', rowEnd) + 1;
    const auto [line, items] = engineRecord(code, stored.finished, stored.items.substr(idStart, rowEnd - idStart));
    EXPECT_EQ(stored.line, line);
    EXPECT_EQ(stored.items, items);
}

TEST_F(ServerTest, AWholeTestAlternatingBetweenTwoProcessesIsTheEnginesRecord) {
    const std::string url = freshDatabase();
    const auto a = server(url), b = server(url);
    const ServerProcess* servers[] = {a.get(), b.get()};
    const int code = 4321;

    const Reply created = post(*a, "/api/tests", createBody(code));
    ASSERT_EQ(created.status, 201u) << created.body;
    const std::string token = Json::parse(created.body)["test"];
    std::string last;
    for (int set = 1; set <= 20; ++set) {
        const ServerProcess& to = *servers[set % 2];
        const Reply reply = post(to, "/api/tests/" + token + "/sets/" + std::to_string(set), setBody(set, code));
        ASSERT_EQ(reply.status, 200u) << set << reply.body;
        // Where the test stands reads the same from either process.
        if (set == 10) {
            EXPECT_EQ(get(*a, "/api/tests/" + token).body, get(*b, "/api/tests/" + token).body);
        }
        last = reply.body;
    }
    EXPECT_EQ(Json::parse(last)["saved"], true);
    // The same last set again, on the other process: the same reply, no second result.
    EXPECT_EQ(post(*servers[1], "/api/tests/" + token + "/sets/20", setBody(20, code)).body, last);

    const auto stored = storedResults(url);
    ASSERT_EQ(stored.size(), 1u);
    expectEngineBytes(stored[0], code);
}

TEST_F(ServerTest, AKilledProcessLosesNothingAndTheOtherFinishes) {
    const std::string url = freshDatabase();
    auto a = server(url);
    const auto b = server(url);
    const int codes[] = {17, 9999, 0};
    std::vector<std::string> tokens;
    for (const int code : codes) {
        const Reply created = post(*a, "/api/tests", createBody(code));
        ASSERT_EQ(created.status, 201u);
        tokens.push_back(Json::parse(created.body)["test"]);
    }
    for (int set = 1; set <= 10; ++set)
        for (std::size_t t = 0; t < tokens.size(); ++t)
            ASSERT_EQ(post(*a, "/api/tests/" + tokens[t] + "/sets/" + std::to_string(set), setBody(set, codes[t])).status,
                      200u);
    // Set 11 of the first taker goes to a, which dies before (or while) it
    // answers; the taker's retry goes to b.
    std::thread inFlight([&] { post(*a, "/api/tests/" + tokens[0] + "/sets/11", setBody(11, codes[0])); });
    a->kill();
    inFlight.join();
    for (int set = 11; set <= 20; ++set)
        for (std::size_t t = 0; t < tokens.size(); ++t) {
            const Reply reply =
                post(*b, "/api/tests/" + tokens[t] + "/sets/" + std::to_string(set), setBody(set, codes[t]));
            ASSERT_EQ(reply.status, 200u) << reply.body;
        }
    const auto stored = storedResults(url);
    ASSERT_EQ(stored.size(), 3u);
    for (std::size_t t = 0; t < stored.size(); ++t) expectEngineBytes(stored[t], codes[t]);
}

TEST_F(ServerTest, TheDatabaseRestartedMidTestAnswers503ThenEverythingFinishesOnce) {
    const std::string url = freshDatabase();
    const auto a = server(url), b = server(url);
    const int code = 2024;
    const std::string token = Json::parse(post(*a, "/api/tests", createBody(code)).body)["test"];
    for (int set = 1; set <= 12; ++set)
        ASSERT_EQ(post(*b, "/api/tests/" + token + "/sets/" + std::to_string(set), setBody(set, code)).status, 200u);

    cluster_->stop();
    for (const ServerProcess* to : {a.get(), b.get()}) {
        const Reply reply = post(*to, "/api/tests/" + token + "/sets/13", setBody(13, code));
        EXPECT_EQ(reply.status, 503u) << reply.body;
        EXPECT_TRUE(Json::parse(reply.body, nullptr, false).contains("error")) << reply.body;
    }
    cluster_->start();
    // The page's retry of set 13, then the rest; the old connections broke
    // with the restart and are replaced.
    for (int set = 13; set <= 20; ++set) {
        const Reply reply = post(*a, "/api/tests/" + token + "/sets/" + std::to_string(set), setBody(set, code));
        ASSERT_EQ(reply.status, 200u) << set << reply.body;
    }
    const auto stored = storedResults(url);
    ASSERT_EQ(stored.size(), 1u);
    expectEngineBytes(stored[0], code);
}

TEST_F(ServerTest, ExportAndTheResultsProgramGiveTheSameClass) {
    const std::string url = freshDatabase();
    {
        const auto a = server(url);
        for (const int code : {1, 2, 3}) {
            const std::string token = Json::parse(post(*a, "/api/tests", createBody(code)).body)["test"];
            for (int set = 1; set <= 20; ++set)
                ASSERT_EQ(post(*a, "/api/tests/" + token + "/sets/" + std::to_string(set), setBody(set, code)).status,
                          200u);
        }
    }
    TempDir out;
    const RunResult exported = runProgram(QVOX_SERVER_PROGRAM, {"export", "--database", url, out.path().string()});
    ASSERT_EQ(exported.exitCode, 0) << exported.output;
    // A second export does not overwrite what is there unless told to.
    EXPECT_EQ(runProgram(QVOX_SERVER_PROGRAM, {"export", "--database", url, out.path().string()}).exitCode, 1);
    EXPECT_EQ(runProgram(QVOX_SERVER_PROGRAM, {"export", "--database", url, out.path().string(), "--replace"}).exitCode,
              0);
    // q_vox_results --export writes the very same files.
    TempDir byResults;
    const RunResult results =
        runProgram(QVOX_RESULTS_PROGRAM, {"--export", byResults.path().string(), "--database", url});
    ASSERT_EQ(results.exitCode, 0) << results.output;
    for (const char* name : {"q_vox_dat.txt", "q_vox_items.csv"})
        EXPECT_EQ(readBytes(byResults.file(name)), readBytes(out.file(name))) << name;

    expectUrlReadsAsFiles(url, out.path().string());
}

}  // namespace
}  // namespace qvox::testing
