// JSON text written straight into a string, for the answers the server sends
// most often: the same bytes as nlohmann's dump(-1, ' ', false, replace) of
// the same values, without building a tree first.
#pragma once

#include <charconv>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace qvox::server {

// text as a JSON string, quotes included.
inline void appendJsonString(std::string& out, std::string_view text) {
    for (const char c : text) {
        // What needs escaping or may not be valid UTF-8 goes the long way.
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
            out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            return;
        }
    }
    out.push_back('"');
    out.append(text);
    out.push_back('"');
}

inline void appendJsonNumber(std::string& out, long long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

}  // namespace qvox::server
