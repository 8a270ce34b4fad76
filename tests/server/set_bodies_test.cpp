// The path of a set while the test goes on takes shortcuts: the page's body
// and the answer are read and written without a JSON tree, and the test's run
// is continued from the one kept after its last set. Each must give exactly
// what the long way gives.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "server/api.h"
#include "server/json_text.h"
#include "server/replay.h"
#include "server/request_body.h"
#include "server/sqlite_store.h"
#include "tests/support/work_dir.h"

namespace qvox::server {
namespace {

TEST(SetBodies, TheCompactFormReadsAsAnyOtherSpellingOfIt) {
    // A leading blank is valid JSON that only the general reading takes.
    const char* bodies[] = {
        R"({"answers":"yynyny","rt_ms":[412.30000000000001,null,0,1e3,86400000,7]})",
        R"({"answers":"nnnnnn","rt_ms":[-0,-0.0,0.5E-2,1E+2,2.5e0,123456789e-5]})",
        R"({"answers":"yyyyyy","rt_ms":[null,null,null,null,null,null]})",
        R"({"answers":"yyyyyy","rt_ms":[1,2,3,4,5,86400000.000001]})",   // past a day
        R"({"answers":"yyyyyy","rt_ms":[-1,2,3,4,5,6]})",                 // negative
        R"({"answers":"yyyyyy","rt_ms":[1e400,2,3,4,5,6]})",              // no double holds it
        R"({"answers":"yyyyyy","rt_ms":[1e-400,2,3,4,5,6]})",
        R"({"answers":"yyyyyy","rt_ms":[99999999999999999999,2,3,4,5,6]})",
        R"({"answers":"yyyyyy","rt_ms":[01,2,3,4,5,6]})",                 // not JSON
        R"({"answers":"yyyyyy","rt_ms":[1.,2,3,4,5,6]})",
        R"({"answers":"yyyyyy","rt_ms":[.5,2,3,4,5,6]})",
        R"({"answers":"yyyyyy","rt_ms":[+5,2,3,4,5,6]})",
        R"({"answers":"yyyyyy","rt_ms":[1,2,3,4,5]})",                    // five
        R"({"answers":"yyyyyy","rt_ms":[1,2,3,4,5,6,7]})",                // seven
        R"({"answers":"yyyyyy","rt_ms":[1,2,3,4,5,"6"]})",
        R"({"answers":"yyyyyy","rt_ms":[1,2,3,4,5,6]}x)",
        R"({"answers":"yyyyy","rt_ms":[1,2,3,4,5,6]})",
        R"({"answers":"yyyyyyy","rt_ms":[1,2,3,4,5,6]})",
        R"({"answers":"yyyyyY","rt_ms":[1,2,3,4,5,6]})",
        R"({"answers":"yyyyyy","rt_ms":[1,2,3,4,5,6],"rt_ms":[2,2,2,2,2,2]})",
        R"({"answers":"yyyyyy","rt_ms":[1,2,3,4,5,-1e400]})",
    };
    for (const std::string body : bodies) {
        const Parsed<SetAnswers> compact = parseSetAnswers(body);
        const Parsed<SetAnswers> general = parseSetAnswers(" " + body);
        EXPECT_EQ(compact.error, general.error) << body;
        ASSERT_EQ(compact.value.has_value(), general.value.has_value()) << body;
        if (!compact.value) continue;
        EXPECT_EQ(compact.value->answers, general.value->answers) << body;
        for (std::size_t i = 0; i < kAnswersPerSet; ++i) {
            EXPECT_EQ(compact.value->rtMs[i].has_value(), general.value->rtMs[i].has_value()) << body << " " << i;
            if (!compact.value->rtMs[i]) continue;
            // Bit for bit: -0 and 0 apart.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*compact.value->rtMs[i]),
                      std::bit_cast<std::uint64_t>(*general.value->rtMs[i]))
                << body << " " << i;
        }
    }
}

TEST(SetBodies, StringsAreWrittenAsTheJsonLibraryWritesThem) {
    const std::string texts[] = {"", "house", "ab\"c", "back\\slash", "tab\there", std::string("nul\0x", 5),
                                 "\x7f", "caf\xC3\xA9", "bad \xC3 byte", "\xF0\x9F\x98\x80", "/slash/"};
    for (const std::string& text : texts) {
        std::string out;
        appendJsonString(out, text);
        EXPECT_EQ(out, nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) << text;
    }
    for (const long long n : {0LL, 7LL, -12LL, 2147483647LL, -2147483648LL}) {
        std::string out;
        appendJsonNumber(out, n);
        EXPECT_EQ(out, nlohmann::json(n).dump()) << n;
    }
}

TEST(SetBodies, TheAnswerToASetIsTheJsonLibrarysOwnForm) {
    qvox::testing::TempDir dir;
    SqliteStore store(dir.path().string());
    Api api(store, QVOX_WORD_FILE);
    const auto started = nlohmann::json::parse(api.handle("POST", "/api/tests", R"({"identity":"Ana","code":17})").body);
    const std::string token = started.at("test");
    for (int set = 1; set < kSetsPerTest; ++set) {
        const ApiResponse answer = api.handle("POST", "/api/tests/" + token + "/sets/" + std::to_string(set),
                                              R"({"answers":"yynyny","rt_ms":[1,2,3,4,5,6]})");
        ASSERT_EQ(answer.status, 200u) << answer.body;
        const auto parsed = nlohmann::ordered_json::parse(answer.body);
        EXPECT_EQ(answer.body, parsed.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        EXPECT_EQ(parsed.at("set"), set + 1);
        EXPECT_EQ(parsed.at("words").size(), kAnswersPerSet);
        // The keys in the order the page has always had them.
        std::vector<std::string> keys;
        for (const auto& [key, value] : parsed.items()) keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string>{"gauges", "set", "words"}));
    }
}

TEST(SetBodies, AKeptRunGivesWhatAReplayGivesAndNeverOutlivesTheStoresSets) {
    WordFileCache words(QVOX_WORD_FILE);
    ReplayCache cache(2);
    StoredTest test;
    test.token = std::string(32, 'a');
    test.identity = "Ana";
    test.code = 17;
    test.wordList = words.current().id;
    const auto same = [&](const StoredTest& t, const char* what) {
        const ReplayedTest kept = replay(words, t, -1, &cache);
        const ReplayedTest fresh = replay(words, t);
        EXPECT_EQ(kept.gauges, fresh.gauges) << what << " " << t.sets.size();
        EXPECT_EQ(kept.nextSet, fresh.nextSet) << what << " " << t.sets.size();
        EXPECT_EQ(kept.words, fresh.words) << what << " " << t.sets.size();
        EXPECT_EQ(kept.finished, fresh.finished) << what;
    };
    for (int set = 1; set < kSetsPerTest; ++set) {
        SetAnswers answers;
        answers.answers = set % 3 ? "yynyny" : "nnnyyy";
        answers.rtMs.fill(300.0 + set);
        test.sets.push_back(answers);
        same(test, "set after set");
    }
    // The store says otherwise about an early set (another process, a
    // restored file): the kept run is not used.
    test.sets[2].answers = "yyyyyy";
    same(test, "an earlier set changed");
    // Fewer sets than the kept run (the store was restored from a copy).
    test.sets.resize(5);
    same(test, "fewer sets");
    // Other tests push the oldest out; coming back starts again.
    for (const char c : {'b', 'c', 'd'}) {
        StoredTest other = test;
        other.token = std::string(32, c);
        same(other, "another test");
    }
    same(test, "after being pushed out");
}

}  // namespace
}  // namespace qvox::server
