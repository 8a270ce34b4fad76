// Fuzz target for the two bodies the server's API takes: any bytes.
// Checks, beyond "no crash, no leak, no undefined behaviour":
// - whatever is accepted keeps its promises (a code in 0..9999, an identity
//   that is not blank, six of y/n, six response times that are missing or
//   finite and not negative);
// - what is accepted, written back as JSON, is accepted again as the same.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "server/request_body.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qvox::server;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const Parsed<NewTest> test = parseNewTest(bytes);
    check(test.value.has_value() == test.error.empty());
    if (test.value) {
        check(test.value->code >= 0 && test.value->code <= kMaxCode);
        check(test.value->identity.find_first_not_of(" \t\r\n") != std::string::npos);
        const std::string again = nlohmann::json{{"identity", test.value->identity}, {"code", test.value->code}}.dump();
        const Parsed<NewTest> reparsed = parseNewTest(again);
        check(reparsed.value && reparsed.value->identity == test.value->identity &&
              reparsed.value->code == test.value->code);
    }

    const Parsed<SetAnswers> set = parseSetAnswers(bytes);
    check(set.value.has_value() == set.error.empty());
    if (set.value) {
        check(set.value->answers.size() == kAnswersPerSet);
        check(set.value->answers.find_first_not_of("yn") == std::string::npos);
        nlohmann::json rt = nlohmann::json::array();
        for (const auto& ms : set.value->rtMs) {
            check(!ms || (std::isfinite(*ms) && *ms >= 0 && !std::signbit(*ms)));
            rt.push_back(ms ? nlohmann::json(*ms) : nlohmann::json(nullptr));
        }
        const Parsed<SetAnswers> reparsed =
            parseSetAnswers(nlohmann::json{{"answers", set.value->answers}, {"rt_ms", rt}}.dump());
        check(reparsed.value && reparsed.value->sameBody(*set.value));
    }
    return 0;
}
