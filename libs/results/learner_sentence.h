// The sentence a learner reads about a result, on the test page's end screen
// and in the taker report, as the keys of its parts. The wording lives in the
// pages' message files (web/lib/messages/LANG.json, English in en.json), so
// that the page says it in the learner's language and the report, which is
// English, says exactly what the English page says.
//
// The texts take {raw}, {adjusted} and {made_up} (yes answers to made-up
// words).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qvox::results {

// "result.high", "result.good", "result.some" or "result.few" by the
// adjusted score, then "result.madeup" when madeUpYes is 2 or more (one can
// be a slip; from two on, the learner should know why the score fell).
std::vector<std::string_view> learnerSentence(std::int32_t adjusted, std::int32_t madeUpYes);

}  // namespace qvox::results
