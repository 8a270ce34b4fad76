#include "results/learner_sentence.h"

namespace qvox::results {

std::vector<std::string_view> learnerSentence(std::int32_t adjusted, std::int32_t madeUpYes) {
    // Adjusted scores run 0..5000; the steps split it where a learner's
    // knowledge of these rarer words reads differently.
    std::vector<std::string_view> keys;
    if (adjusted >= 4000) keys.push_back("result.high");
    else if (adjusted >= 2500) keys.push_back("result.good");
    else if (adjusted >= 1000) keys.push_back("result.some");
    else keys.push_back("result.few");
    if (madeUpYes >= 2) keys.push_back("result.madeup");
    return keys;
}

}  // namespace qvox::results
