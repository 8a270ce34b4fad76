// The API against a store that cannot be reached: every request that needs
// it answers 503, which the page takes as "try again".
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "server/api.h"

namespace qvox::server {
namespace {

class UnreachableStore final : public Store {
public:
    void createTest(const std::string&, const std::string&, std::int32_t) override { fail(); }
    std::optional<StoredTest> loadTest(const std::string&) override { fail(); }
    RecordResult recordSet(const std::string&, int, const SetAnswers&) override { fail(); }
    SaveOutcome finish(const std::string&, const FinishedTest&) override { fail(); }
    std::vector<std::string> unfinishedSaves() override { fail(); }

private:
    [[noreturn]] static void fail() { throw StoreUnavailable("database is locked"); }
};

TEST(Api, AStoreThatCannotBeReachedAnswers503) {
    UnreachableStore store;
    Api api(store, QVOX_WORD_FILE);
    const std::string token(32, 'a');
    const std::pair<std::string, std::string> requests[] = {
        {"POST", "/api/tests"},
        {"GET", "/api/tests/" + token},
        {"POST", "/api/tests/" + token + "/sets/1"},
    };
    for (const auto& [method, path] : requests) {
        const std::string body = method == "GET" ? "" : R"({"identity":"A","code":1,"answers":"yyyyyy","rt_ms":[1,1,1,1,1,1]})";
        const ApiResponse response = api.handle(method, path, body);
        EXPECT_EQ(response.status, 503u) << path;
        const auto json = nlohmann::json::parse(response.body);
        // The taker is told to wait; where the store is and what it said is for the log.
        const std::string text = json.at("error");
        EXPECT_EQ(text.find("database is locked"), std::string::npos) << text;
        EXPECT_NE(text.find("wait"), std::string::npos) << text;
        EXPECT_EQ(response.headers, (decltype(response.headers){{"Retry-After", "5"}}));
    }
}

}  // namespace
}  // namespace qvox::server
