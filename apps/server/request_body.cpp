#include "server/request_body.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace qvox::server {
namespace {

using nlohmann::json;

// No exceptions: a body that is not JSON is an answer, not a failure.
std::optional<json> parseObject(std::string_view body, std::string& error) {
    json value = json::parse(body, nullptr, false);
    if (value.is_discarded()) {
        error = "the body is not valid JSON";
        return std::nullopt;
    }
    if (!value.is_object()) {
        error = "the body must be a JSON object";
        return std::nullopt;
    }
    return value;
}

// Characters that show nothing: controls, every kind of space, the
// zero-width and direction marks, the soft hyphen, variation selectors and
// the byte-order mark.
bool invisible(char32_t c) {
    return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || c == 0x34F || c == 0x115F || c == 0x1160 ||
           c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
           (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) ||
           c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE0FFF);
}

// Whether a name (valid UTF-8, as the JSON parser leaves it) shows nothing.
bool onlyBlanks(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
        if (!invisible(c)) return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

}  // namespace

Parsed<NewTest> parseNewTest(std::string_view body) {
    Parsed<NewTest> out;
    const auto object = parseObject(body, out.error);
    if (!object) return out;
    const auto identity = object->find("identity");
    if (identity == object->end() || !identity->is_string()) {
        out.error = "identity must be a string";
        return out;
    }
    if (onlyBlanks(identity->get_ref<const std::string&>())) {
        out.error = "identity is empty";
        return out;
    }
    const auto code = object->find("code");
    if (code == object->end() || !code->is_number_integer()) {
        out.error = "code must be a whole number from 0 to 9999";
        return out;
    }
    // Compared as the parsed type, so that a huge number cannot wrap into range.
    const bool inRange = code->is_number_unsigned() ? code->get<std::uint64_t>() <= kMaxCode
                                                    : code->get<std::int64_t>() >= 0 && code->get<std::int64_t>() <= kMaxCode;
    if (!inRange) {
        out.error = "code must be a whole number from 0 to 9999";
        return out;
    }
    out.value = NewTest{identity->get<std::string>(), static_cast<std::int32_t>(code->get<std::int64_t>())};
    return out;
}

namespace {

constexpr const char* kRtError = "rt_ms values must be from 0 to 86400000 (a day)";

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The length of a JSON number at the start of text (its grammar exactly:
// no leading zeros, no '+', digits on both sides of a point), or 0.
std::size_t numberLength(std::string_view text) noexcept {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && isDigit(text[i])) ++i;
        return i > from;
    };
    if (i < text.size() && text[i] == '-') ++i;
    if (i < text.size() && text[i] == '0') ++i;
    else if (!digits()) return 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits()) return 0;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return 0;
    }
    return i;
}

// A set's body as the page sends it, {"answers":"yynyny","rt_ms":[..six..]}
// with no blanks, read without building a JSON tree: nothing when the body
// has any other form, which the general reading below then takes. What it
// gives is what that reading gives for the same body.
std::optional<Parsed<SetAnswers>> compactSetAnswers(std::string_view body) {
    constexpr std::string_view head = R"({"answers":")";
    constexpr std::string_view middle = R"(","rt_ms":[)";
    constexpr std::string_view tail = "]}";
    if (body.substr(0, head.size()) != head) return std::nullopt;
    body.remove_prefix(head.size());
    if (body.size() < kAnswersPerSet) return std::nullopt;
    const std::string_view answers = body.substr(0, kAnswersPerSet);
    if (answers.find_first_not_of("yn") != std::string_view::npos) return std::nullopt;
    body.remove_prefix(kAnswersPerSet);
    if (body.substr(0, middle.size()) != middle) return std::nullopt;
    body.remove_prefix(middle.size());
    SetAnswers set;
    set.answers = std::string(answers);
    std::optional<std::string> error;
    for (std::size_t i = 0; i < kAnswersPerSet; ++i) {
        if (i > 0) {
            if (body.empty() || body.front() != ',') return std::nullopt;
            body.remove_prefix(1);
        }
        if (body.substr(0, 4) == "null") {
            body.remove_prefix(4);
            continue;
        }
        const std::size_t length = numberLength(body);
        if (length == 0) return std::nullopt;
        double ms = 0;
        const auto [end, ec] = std::from_chars(body.data(), body.data() + length, ms);
        // Out of a double's range: the general reading says what that is.
        if (ec != std::errc() || end != body.data() + length) return std::nullopt;
        body.remove_prefix(length);
        if (!error && (!std::isfinite(ms) || ms < 0 || ms > kMaxResponseMs)) error = kRtError;
        set.rtMs[i] = ms + 0.0;  // -0 is written as 0
    }
    if (body != tail) return std::nullopt;
    Parsed<SetAnswers> out;
    if (error) out.error = *error;
    else out.value = std::move(set);
    return out;
}

}  // namespace

Parsed<SetAnswers> parseSetAnswers(std::string_view body) {
    if (auto compact = compactSetAnswers(body)) return std::move(*compact);
    Parsed<SetAnswers> out;
    const auto object = parseObject(body, out.error);
    if (!object) return out;
    const auto answers = object->find("answers");
    if (answers == object->end() || !answers->is_string()) {
        out.error = "answers must be a string of six y or n";
        return out;
    }
    const std::string& text = answers->get_ref<const std::string&>();
    if (text.size() != kAnswersPerSet || text.find_first_not_of("yn") != std::string::npos) {
        out.error = "answers must be a string of six y or n";
        return out;
    }
    const auto rt = object->find("rt_ms");
    if (rt == object->end() || !rt->is_array() || rt->size() != kAnswersPerSet) {
        out.error = "rt_ms must be a list of six numbers or null";
        return out;
    }
    SetAnswers set;
    set.answers = text;
    for (std::size_t i = 0; i < kAnswersPerSet; ++i) {
        const json& value = (*rt)[i];
        if (value.is_null()) continue;
        if (!value.is_number()) {
            out.error = "rt_ms must be a list of six numbers or null";
            return out;
        }
        const double ms = value.get<double>();
        if (!std::isfinite(ms) || ms < 0 || ms > kMaxResponseMs) {
            out.error = kRtError;
            return out;
        }
        set.rtMs[i] = ms + 0.0;  // -0 is written as 0
    }
    out.value = std::move(set);
    return out;
}

}  // namespace qvox::server
