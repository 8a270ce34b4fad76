// A class through the API whose takers' names the results file's code page
// lacks, one name tested twice at once, and tests finishing together: the
// command line shows every name as typed and every test apart, with its code
// and finish time.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "engine/word_list.h"
#include "tests/server/server_process.h"
#include "tests/support/bytes.h"
#include "tests/support/work_dir.h"

namespace qvox::testing {
namespace {

using nlohmann::json;

// Runs the whole path end to end: an account added through the command line, a session and a class
// through the API, eight tests started with the class token and answered to the end, and then both
// modes of the results program read back from the class folder.
TEST(Names, AClassKeepsEveryNameAsTypedAndEveryTestApart) {
    TempDir dir;
    ServerProcess server(QVOX_SERVER_PROGRAM, dir.path().string());
    const RunResult added =
        runProgram(QVOX_SERVER_PROGRAM, {"user", "add", "dana", dir.path().string()}, "dana's long password\n");
    ASSERT_EQ(added.exitCode, 0) << added.output;
    const std::vector<std::pair<std::string, std::string>> origin{{"Origin", "http://127.0.0.1"}};
    const Reply session = request(server.port(), "POST", "/api/session",
                                  json{{"user", "dana"}, {"password", "dana's long password"}}.dump(), origin);
    ASSERT_EQ(session.status, 200u) << session.body;
    // Only the name=value part before the first ';' goes back as the Cookie header; attributes
    // such as Path do not belong in a request.
    const std::string setCookie = session.headers.at("set-cookie");
    auto teacher = origin;
    teacher.emplace_back("Cookie", setCookie.substr(0, setCookie.find(';')));
    const Reply made = request(server.port(), "POST", "/api/classes",
                               json{{"name", "Names"}, {"code", "random"}, {"attempts", "any"}}.dump(), teacher);
    ASSERT_EQ(made.status, 201u) << made.body;
    const json record = json::parse(made.body);
    const std::string link = record["link"];
    // The token is whatever follows "class=" in the link; the +6 skips those six characters.
    const std::string token = link.substr(link.find("class=") + 6);

    const std::vector<std::string> names = {
        "Nguy\xE1\xBB\x85n Th\xE1\xBB\x8B H\xC6\xB0\xC6\xA1ng",                      // Nguyễn Thị Hương
        "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E",                                      // 王小明
        "\xE6\x9D\x8E\xE5\xB0\x8F\xE7\xBA\xA2",                                      // 李小红
        "\xD9\x81\xD8\xA7\xD8\xB7\xD9\x85\xD8\xA9 \xD8\xA7\xD9\x84\xD8\xB2\xD9\x87\xD8\xB1\xD8\xA7\xD8\xA1",  // فاطمة الزهراء
        "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2",                  // Иван Петров
        "\xC5\x9E\xC3\xBC\xC5\x9Fr\xC3\xBC \xC4\x9E\xC3\xBCne\xC5\x9F",             // Şüşrü Güneş
        "Ana", "Ana",                                                                  // one name, twice at once
    };
    // Each starts a test and answers sets 1 to 19; then the last sets go in
    // together, from as many threads.
    std::vector<std::string> tests;
    for (const std::string& name : names) {
        // Starting a test sends no cookie or origin: only the identity and the class token.
        const Reply started = request(server.port(), "POST", "/api/tests", json{{"identity", name}, {"class", token}}.dump());
        ASSERT_EQ(started.status, 201u) << started.body;
        tests.push_back(json::parse(started.body)["test"]);
    }
    // Builds six y/n answers whose pattern shifts with taker and set. For taker 0 and set 1 the
    // values 5 to 10 mod 3 give 2,0,1,2,0,1, so "ynyyny". The times are fixed: sorted they are
    // 230, 400, 510.5, 620, 840, 950, so the median is 565.25, checked as 565.2. Only 230 is under
    // 250, so the fast share is 1/6 = 0.1667.
    const auto setBody = [](std::size_t taker, int set) {
        std::string answers;
        for (int i = 0; i < 6; ++i) answers += (taker + static_cast<std::size_t>(set) * 5 + static_cast<std::size_t>(i)) % 3 ? 'y' : 'n';
        return json{{"answers", answers}, {"rt_ms", {400, 510.5, 620, 230, 840, 950}}}.dump();
    };
    // Sets 1 to 19 go in one test at a time, so only set 20 races. Any status other than 200 stops
    // the test here.
    for (std::size_t t = 0; t < tests.size(); ++t)
        for (int set = 1; set < 20; ++set)
            ASSERT_EQ(request(server.port(), "POST", "/api/tests/" + tests[t] + "/sets/" + std::to_string(set), setBody(t, set)).status, 200u);
    std::vector<std::thread> together;
    std::vector<unsigned> statuses(tests.size());
    for (std::size_t t = 0; t < tests.size(); ++t)
        together.emplace_back([&, t] {
            statuses[t] = request(server.port(), "POST", "/api/tests/" + tests[t] + "/sets/20", setBody(t, 20)).status;
        });
    for (auto& thread : together) thread.join();
    for (const unsigned status : statuses) EXPECT_EQ(status, 200u);

    // The numeric class id from the creation record addresses the class. Its folder field, or an
    // empty string if it is absent, is resolved inside the temporary directory.
    const json shown = json::parse(request(server.port(), "GET", "/api/classes/" + std::to_string(record["class"].get<long long>()), "", teacher).body);
    const std::string folder = dir.file(shown.value("folder", std::string()));
    const std::string results = folder + "/q_vox_dat.txt";
    // One line per test in the results file: eight, with the two "Ana" tests counted apart.
    ASSERT_EQ(splitLines(readBytes(results)).size(), names.size());

    // --csv: every record with its name as typed, its code, time and test id.
    const RunResult csv = runProgram(QVOX_RESULTS_PROGRAM, {"--csv", results});
    ASSERT_EQ(csv.exitCode, 0) << csv.output;
    std::vector<std::string> rows = splitLines(csv.output);
    // One header row plus one row per test.
    ASSERT_EQ(rows.size(), names.size() + 1) << csv.output;
    std::map<std::string, int> seen;
    std::vector<std::string> ids;
    // Splits on every comma with no quoting. Because the loop runs while at <= size, a trailing
    // empty field is kept, and an empty row still yields one field.
    auto fieldsOf = [](const std::string& row) {
        std::vector<std::string> fields;
        for (std::size_t at = 0; at <= row.size();) {
            const std::size_t comma = std::min(row.find(',', at), row.size());
            fields.push_back(row.substr(at, comma - at));
            at = comma + 1;
        }
        return fields;
    };
    // By name, as scripts should read it; the old columns also keep their places.
    const std::vector<std::string> header = fieldsOf(rows[0]);
    auto column = [&](const std::string& name) {
        // Index of the named column. A name missing from the header gives header.size(), which is
        // past the end of every row.
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    // The code column stays at index 23.
    EXPECT_EQ(column("code"), 23u) << rows[0];
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::string& row = rows[r];
        const std::vector<std::string> fields = fieldsOf(row);
        ++seen[fields[column("identity")]];
        ASSERT_EQ(fields.size(), header.size()) << row;
        // Each finish time is 20 characters long.
        EXPECT_EQ(fields[column("finished_utc")].size(), 20u) << "finished_utc of " << row;
        EXPECT_FALSE(fields[column("code")].empty()) << "code of " << row;
        // Each test id is 16 characters long.
        EXPECT_EQ(fields[column("test_id")].size(), 16u) << "test_id of " << row;
        EXPECT_EQ(fields[column("rt_median_ms")], "565.2") << "the middle two, 510.5 and 620: " << row;
        EXPECT_EQ(fields[column("rt_fast_share")], "0.1667") << "one answer in six under 250 ms: " << row;
        ids.push_back(fields[column("test_id")]);
    }
    // seen is keyed by raw bytes, so a name whose bytes changed on the way counts 0 under its
    // typed form.
    for (const std::string& name : names) EXPECT_EQ(seen[name], name == "Ana" ? 2 : 1) << name;
    std::sort(ids.begin(), ids.end());
    // Once the ids are sorted, unique returns end only when no two neighbours are equal, that is,
    // when all ids differ.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "every test its own id";

    // --matrix: one row per test, the name as typed.
    const RunResult matrix = runProgram(QVOX_RESULTS_PROGRAM, {"--matrix", folder + "/q_vox_items.csv"});
    ASSERT_EQ(matrix.exitCode, 0) << matrix.output;
    rows = splitLines(matrix.output);
    ASSERT_EQ(rows.size(), names.size() + 1);
    seen.clear();
    for (std::size_t r = 1; r < rows.size(); ++r) {
        // The first field, up to the first comma, is the name.
        ++seen[rows[r].substr(0, rows[r].find(','))];
        // A fixed count of 124 commas gives every row the same 125 fields.
        EXPECT_EQ(std::count(rows[r].begin(), rows[r].end(), ','), 124) << "all 120 positions and the id";
        // No ",," means no empty field anywhere inside the row.
        EXPECT_EQ(rows[r].find(",,"), std::string::npos) << "every position answered once: " << rows[r];
    }
    for (const std::string& name : names) EXPECT_EQ(seen[name], name == "Ana" ? 2 : 1) << name;
}

}  // namespace
}  // namespace qvox::testing
