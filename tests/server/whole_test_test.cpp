// Whole tests through the API: the same form, gauges and scores as the
// engine, the same bytes in both results files, and a server that dies in
// the middle of a test.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/codepage.h"
#include "engine/silent_observer.h"
#include "engine/test_run.h"
#include "engine/bands.h"
#include "results/forms.h"
#include "results/learner_sentence.h"
#include "tests/server/server_process.h"
#include "tests/support/work_dir.h"

namespace qvox::testing {
namespace {

using nlohmann::json;

// Binary mode keeps the CRLF line ends byte for byte; a file that cannot be opened reads as an
// empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A taker's answers: a mix of yes and no, response times with halves to round
// and some missing.
char answerAt(int position) {
    // Position 1 gives 7 % 3 = 1, so 'y'; position 3 gives 21 % 3 = 0 and position 5 gives (35 +
    // 1) % 3 = 0, both 'n'.
    return (position * 7 + position / 5) % 3 == 0 ? 'n' : 'y';
}
std::optional<double> rtAt(int position) {
    // Every eleventh position has no time; the others step by 12.25, so position 2 gives 324.5, a
    // half to round, and position 4 gives 349.0.
    if (position % 11 == 0) return std::nullopt;
    return 300.0 + position * 12.25;
}

// Set n covers positions (n−1)×6+1 to n×6; set 2 is positions 7 to 12, and position 11 in it is
// sent as JSON null.
json setBody(int set) {
    std::string answers;
    json rt = json::array();
    for (int i = 1; i <= 6; ++i) {
        const int position = (set - 1) * 6 + i;
        answers += answerAt(position);
        rt.push_back(rtAt(position) ? json(*rtAt(position)) : json(nullptr));
    }
    return json{{"answers", answers}, {"rt_ms", rt}};
}

// The engine's own run with the same code, identity and answers, writing into
// its own folder at the moment the server's item log names.
struct EngineRun {
    // Index 0 of the engine's gauge values is the error gauge and 1 to 5 are the 6k to 10k gauges,
    // renamed to the API's keys.
    std::vector<json> gauges;  // after each set, as the API names them
    std::string results;
    std::string items;
};

EngineRun runEngine(int code, const std::string& identityUtf8, std::chrono::system_clock::time_point finished) {
    TempDir dir;
    // Both output files exist but are empty before the run, as the server's folder starts; the
    // clock passed in always returns finished, so the engine stamps the same time the server
    // wrote.
    std::ofstream(dir.file("dat")).flush();
    std::ofstream(dir.file("items")).flush();
    SilentObserver observer(codepage::fromUtf8(identityUtf8));
    TestRun run(observer, RunPaths{QVOX_WORD_FILE, dir.file("dat"), dir.file("items"), kResultsLockWait,
                                   [finished] { return finished; }});
    run.start(code, std::string(kWordListLabel), true);
    run.nextWord();
    EngineRun out;
    for (int position = 1; position <= 120; ++position) {
        if (answerAt(position) == 'y') run.answerYes(rtAt(position));
        else run.answerNo(rtAt(position));
        // A snapshot after every sixth answer gives 20 gauge sets for the 120 positions, one per
        // API set.
        if (position % 6 == 0) {
            const auto& g = run.gaugeValues();
            out.gauges.push_back(
                json{{"6k", g[1]}, {"7k", g[2]}, {"8k", g[3]}, {"9k", g[4]}, {"10k", g[5]}, {"err", g[0]}});
        }
    }
    out.results = readAll(dir.file("dat"));
    out.items = readAll(dir.file("items"));
    return out;
}

std::chrono::system_clock::time_point parseUtc(const std::string& text) {
    std::tm tm{};
    // The stamp has exactly 20 characters, YYYY-MM-DDTHH:MM:SSZ; timegm reads the fields as UTC
    // rather than local time.
    strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

std::vector<std::string> formWords(int code, int set) {
    const auto items = results::formItems(code, QVOX_WORD_FILE);
    std::vector<std::string> words;
    // Set n's words are items (n−1)×6 to (n−1)×6+5 of the form for that code, turned into UTF-8 as
    // the API sends them.
    for (int i = 0; i < 6; ++i) words.push_back(codepage::toUtf8(items[(set - 1) * 6 + i].word));
    return words;
}

json post(unsigned short port, const std::string& target, const json& body, unsigned expected = 200) {
    const Reply reply = request(port, "POST", target, body.dump());
    // EXPECT rather than ASSERT, so a wrong status is reported and the body is still parsed;
    // json::parse throws if the body is not JSON.
    EXPECT_EQ(reply.status, expected) << target << " " << reply.body;
    return json::parse(reply.body);
}

TEST(WholeTest, ThroughTheApiItIsTheEnginesTestByteForByte) {
    TempDir dir;
    ServerProcess server(QVOX_SERVER_PROGRAM, dir.path().string());
    const int code = 4711;
    // Mixes multi-byte UTF-8, a tab, a control byte and markup, so both files must carry the
    // identity through the code page unchanged.
    const std::string identity = "Zo\xc3\xab\tM\xc3\xbcller \xe2\x82\xac \xce\xa9 \x7f<img onerror=x>";
    const json created = post(server.port(), "/api/tests", json{{"identity", identity}, {"code", code}}, 201);
    const std::string base = "/api/tests/" + created["test"].get<std::string>();
    EXPECT_EQ(created["words"], formWords(code, 1));

    std::vector<json> replies;
    for (int set = 1; set <= 20; ++set) {
        replies.push_back(post(server.port(), base + "/sets/" + std::to_string(set), setBody(set)));
        if (set < 20) {
            EXPECT_EQ(replies.back()["words"], formWords(code, set + 1)) << "set " << set;
        }
    }
    const std::string results = readAll(dir.file("q_vox_dat.txt"));
    const std::string items = readAll(dir.file("q_vox_items.csv"));
    const std::string header = "finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms\r\n";
    // Makes sure at least one full timestamp follows the header before the substring below is
    // taken.
    ASSERT_GT(items.size(), header.size() + 20);
    // The finish time comes from the first data row of the server's item log, so the engine writes
    // the same stamp.
    const EngineRun engine = runEngine(code, identity, parseUtc(items.substr(header.size(), 20)));

    for (int set = 1; set <= 20; ++set) EXPECT_EQ(replies[set - 1]["gauges"], engine.gauges[set - 1]) << set;
    EXPECT_EQ(results, engine.results);
    EXPECT_EQ(items, engine.items);
    const json& last = replies.back();
    EXPECT_EQ(last["saved"], true);
    EXPECT_FALSE(last.contains("words"));
    const std::string scores =
        ": " + std::to_string(last["raw"].get<int>()) + ": " + std::to_string(last["adjusted"].get<int>()) + ": ";
    EXPECT_NE(results.find(scores), std::string::npos) << results;
    // The learner's sentence, as keys into the page's message files.
    json sentence = json::array();
    for (const std::string_view key : qvox::results::learnerSentence(last["adjusted"].get<int>(), last["gauges"]["err"]))
        sentence.push_back(std::string(key));
    EXPECT_EQ(last["sentence"], sentence);
    EXPECT_EQ(last["sentence"].front().get<std::string>().rfind("result.", 0), 0u) << last;

    // Finished: the last set again answers the same and saves nothing twice;
    // anything new is refused.
    EXPECT_EQ(post(server.port(), base + "/sets/20", setBody(20)), last);
    post(server.port(), base + "/sets/21", setBody(20), 409);
    json changed = setBody(20);
    changed["answers"] = "nnnnnn";
    post(server.port(), base + "/sets/20", changed, 409);
    const json state = json::parse(request(server.port(), "GET", base).body);
    EXPECT_EQ(state["finished"], true);
    EXPECT_EQ(state["raw"], last["raw"]);
    EXPECT_EQ(state["adjusted"], last["adjusted"]);
    EXPECT_EQ(state["gauges"], last["gauges"]);
    EXPECT_EQ(state["sentence"], last["sentence"]);
    // The repeated and refused posts leave both files exactly as they were.
    EXPECT_EQ(readAll(dir.file("q_vox_dat.txt")), results);
    EXPECT_EQ(readAll(dir.file("q_vox_items.csv")), items);
}

TEST(WholeTest, AServerKilledInTheMiddleResumesTheTestWithNothingLostOrTwice) {
    TempDir dir;
    const int code = 17;
    std::string base;
    json afterTen;
    {
        ServerProcess server(QVOX_SERVER_PROGRAM, dir.path().string());
        base = "/api/tests/" + post(server.port(), "/api/tests", json{{"identity", "Ana"}, {"code", code}}, 201)["test"]
                                   .get<std::string>();
        for (int set = 1; set <= 10; ++set) afterTen = post(server.port(), base + "/sets/" + std::to_string(set), setBody(set));
        // Killed inside the block, so this server is gone before a new one starts on the same
        // folder.
        server.kill();
    }
    ServerProcess server(QVOX_SERVER_PROGRAM, dir.path().string());
    const json state = json::parse(request(server.port(), "GET", base).body);
    // The restarted server resumes with set 11, its words and the gauges as they stood after set
    // 10.
    EXPECT_EQ(state["set"], 11);
    EXPECT_EQ(state["words"], formWords(code, 11));
    EXPECT_EQ(state["gauges"], afterTen["gauges"]);
    // The reply to set 10 was lost with the server: the page sends it again.
    EXPECT_EQ(post(server.port(), base + "/sets/10", setBody(10)), afterTen);
    for (int set = 11; set <= 20; ++set) post(server.port(), base + "/sets/" + std::to_string(set), setBody(set));

    const std::string items = readAll(dir.file("q_vox_items.csv"));
    // The header's end is found by its first CRLF rather than by a fixed length, and the stamp
    // after it is read as before.
    const std::size_t headerEnd = items.find("\r\n") + 2;
    const EngineRun engine = runEngine(code, "Ana", parseUtc(items.substr(headerEnd, 20)));
    EXPECT_EQ(readAll(dir.file("q_vox_dat.txt")), engine.results);
    EXPECT_EQ(items, engine.items);
}

}  // namespace
}  // namespace qvox::testing
