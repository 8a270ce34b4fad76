/*
 * Turns a class's JSON settings into a checked ClassSettings, and supplies the small text rules
 * classes use: whether a link ID is acceptable, a folder name from the class's name, a UTC time
 * stamp, and a return link with the ID filled in. parseClassSettings reads the fields in a fixed
 * order and stops at the first bad one, leaving its message in the result's error and no value.
 */
#include "server/classes.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/codepage.h"
#include "engine/taker_key.h"

namespace qvox::server {
namespace {

using nlohmann::json;

using codepage::appendUtf8;
using codepage::nextCodePoint;

// An absent key gives the fallback; a key that is present but not a JSON boolean sets error and
// gives nullopt, so the caller can tell a bad field from a false one.
std::optional<bool> optionalBool(const json& object, const char* key, bool fallback, std::string& error) {
    const auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (!it->is_boolean()) {
        error = std::string(key) + " must be true or false";
        return std::nullopt;
    }
    return it->get<bool>();
}

}  // namespace

Parsed<ClassSettings> parseClassSettings(std::string_view body, bool& hasClassCode) {
    Parsed<ClassSettings> out;
    const json object = json::parse(body, nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        out.error = "the body must be a JSON object";
        return out;
    }
    ClassSettings settings;
    const auto name = object.find("name");
    if (name == object.end() || !name->is_string() || takerKey(name->get<std::string>()).empty()) {
        out.error = "the class needs a name";
        return out;
    }
    settings.name = name->get<std::string>();
    // The name as people see it: no blanks at the ends, none doubled, no controls.
    {
        std::string clean;
        bool blank = false;
        // Leading blanks are dropped because blank stays false while clean is empty; a run of
        // blanks becomes one space, written only before the next kept code point, so trailing
        // blanks vanish: with spaces as blanks, "  Set  2 " becomes "Set 2".
        for (std::size_t i = 0; i < settings.name.size();) {
            const char32_t c = nextCodePoint(settings.name, i);
            if (isNameBlank(c)) {
                blank = !clean.empty();
                continue;
            }
            if (blank) clean.push_back(' ');
            blank = false;
            appendUtf8(clean, c);
        }
        settings.name = clean;
    }
    // size() counts bytes of the cleaned UTF-8, so a name of non-ASCII letters reaches the limit
    // with fewer than 100 characters.
    if (settings.name.size() > 100) {
        out.error = "the class's name is longer than 100 characters";
        return out;
    }
    const auto code = object.find("code");
    // A code that is present but not a string gets no choice and is refused like an unknown word;
    // only an absent code falls back to Random.
    const auto choice = code != object.end() && code->is_string() ? codeChoiceOf(code->get<std::string>()) : std::nullopt;
    if (code != object.end() && !choice) {
        out.error = "code must be \"class\", \"random\" or \"taker\"";
        return out;
    }
    settings.code = choice.value_or(CodeChoice::Random);
    hasClassCode = false;
    if (const auto classCode = object.find("class_code"); classCode != object.end()) {
        if (!classCode->is_number_integer() || classCode->get<std::int64_t>() < 0 ||
            classCode->get<std::int64_t>() > kMaxCode) {
            out.error = "class_code must be a whole number from 0 to 9999";
            return out;
        }
        settings.classCode = static_cast<int>(classCode->get<std::int64_t>());
        hasClassCode = true;
    }
    const auto attempts = object.find("attempts");
    if (attempts != object.end() && !(attempts->is_string() && (*attempts == "one" || *attempts == "any"))) {
        out.error = "attempts must be \"one\" or \"any\"";
        return out;
    }
    settings.oneAttempt = attempts == object.end() || *attempts == "one";
    // A missing or null return_link leaves the default; an empty text passes the check and is
    // stored as empty.
    if (const auto link = object.find("return_link"); link != object.end() && !link->is_null()) {
        if (!link->is_string()) {
            out.error = "return_link must be a text";
            return out;
        }
        const std::string text = link->get<std::string>();
        const bool web = text.rfind("https://", 0) == 0 || text.rfind("http://", 0) == 0;
        const bool plain = text.find_first_of(" \t\r\n\"<>\\") == std::string::npos;
        if (!text.empty() && (!web || !plain || text.size() > 2000)) {
            out.error = "return_link must be a web address starting with https:// or http://";
            return out;
        }
        settings.returnLink = text;
    }
    // Both flags are read before either is checked, so when both are bad the error names
    // show_scores, the later one.
    const auto idFromLink = optionalBool(object, "id_from_link", false, out.error);
    const auto showScores = optionalBool(object, "show_scores", true, out.error);
    if (!idFromLink || !showScores) return out;
    settings.idFromLink = *idFromLink;
    settings.showScores = *showScores;
    out.value = settings;
    return out;
}

bool isLinkId(std::string_view id) noexcept {
    // Lengths are in bytes, and bytes from 0x80 up pass, so UTF-8 text is allowed while C0
    // controls and DEL are not.
    if (id.empty() || id.size() > 100 || id.front() == ' ' || id.back() == ' ') return false;
    for (const char c : id)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

std::string folderNameFor(std::string_view className) {
    std::string out;
    // Each code point is case-folded; ASCII letters and digits are kept, and any other run becomes
    // one '-', never at the start. The 40-byte cap is checked before each code point and trailing
    // dashes are trimmed after, so "maths, set 2!" gives "maths-set-2".
    for (std::size_t i = 0; i < className.size() && out.size() < 40;) {
        const char32_t c = foldedCase(nextCodePoint(className, i));
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out.push_back(static_cast<char>(c));
        else if (!out.empty() && out.back() != '-') out.push_back('-');
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out.empty() ? "class" : out;
}

std::string utcText(std::chrono::system_clock::time_point moment) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string fillReturnLink(const std::string& link, std::string_view id) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : id) {
        const auto byte = static_cast<unsigned char>(c);
        // Only RFC 3986's unreserved bytes stay as they are; every other byte, each byte of a
        // UTF-8 character included, becomes %XX in upper-case hex, so a space gives %20.
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                           byte == '-' || byte == '_' || byte == '.' || byte == '~';
        if (plain) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 15]);
        }
    }
    std::string out = link;
    // Each search starts after the text just inserted, so the encoded ID is never scanned again; a
    // link with no {id} comes back unchanged.
    for (std::size_t at = out.find("{id}"); at != std::string::npos; at = out.find("{id}", at + encoded.size()))
        out.replace(at, 4, encoded);
    return out;
}

}  // namespace qvox::server
