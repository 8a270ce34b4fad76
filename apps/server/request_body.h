// The two bodies a client sends, checked before anything is stored. Every
// refusal carries the text the client gets in its 400 answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/store.h"

namespace qvox::server {

template <class T>
struct Parsed {
    std::optional<T> value;
    std::string error;  // set when value is empty
};

struct NewTest {
    std::string identity;  // UTF-8
    std::int32_t code = 0;
};

inline constexpr std::int32_t kMaxCode = 9999;
// A response time longer than a day is no response time.
inline constexpr double kMaxResponseMs = 86'400'000;

// {"identity": "...", "code": 0..9999}
Parsed<NewTest> parseNewTest(std::string_view body);

// {"answers": "yynyny", "rt_ms": [six numbers 0..kMaxResponseMs or null]}; answeredAt is
// left for the caller.
Parsed<SetAnswers> parseSetAnswers(std::string_view body);

}  // namespace qvox::server
