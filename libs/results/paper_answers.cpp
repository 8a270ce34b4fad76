#include "results/paper_answers.h"

#include "engine/test_run.h"

namespace qvox::results {
namespace {

// Bytes of the gap that starts at text[i], 0 if none. A no-break space
// (U+00A0) or narrow one (U+202F) counts: spreadsheets and word processors
// put them between the groups of ten, and the window's field accepts them.
std::size_t gapLength(std::string_view text, std::size_t i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return 1;
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("\xC2\xA0")) return 2;
    if (rest.starts_with("\xE2\x80\xAF")) return 3;
    return 0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && gapLength(text, 0) != 0) text.remove_prefix(gapLength(text, 0));
    for (;;) {
        if (!text.empty() && gapLength(text, text.size() - 1) == 1) text.remove_suffix(1);
        else if (text.ends_with("\xC2\xA0")) text.remove_suffix(2);
        else if (text.ends_with("\xE2\x80\xAF")) text.remove_suffix(3);
        else return text;
    }
}

// The bytes of the UTF-8 character that starts at text[i]; a stray byte
// counts as one character.
std::size_t characterLength(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    for (std::size_t k = 1; k < n; ++k)
        if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return k;
    return n;
}

}  // namespace

std::optional<std::int32_t> parseTestCode(std::string_view text) {
    text = trimmed(text);
    if (text.empty() || text.size() > 4) return std::nullopt;
    std::int32_t code = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        code = code * 10 + (c - '0');
    }
    return code;
}

std::variant<std::string, AnswersProblem> parsePaperAnswers(std::string_view text) {
    std::string answers;
    std::size_t position = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t gap = gapLength(text, i); gap != 0) {
            i += gap;
            continue;
        }
        const std::size_t length = characterLength(text, i);
        ++position;
        const char c = text[i];
        const char lower = c == 'Y' ? 'y' : c == 'N' ? 'n' : c;
        if (length != 1 || (lower != 'y' && lower != 'n'))
            return AnswersProblem{NotAnAnswer{position, std::string(text.substr(i, length))}};
        answers.push_back(lower);
        i += length;
    }
    if (answers.size() != static_cast<std::size_t>(kTestLength))
        return AnswersProblem{WrongAnswerCount{answers.size()}};
    return answers;
}

std::size_t answerCharacterCount(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t gap = gapLength(text, i); gap != 0) {
            i += gap;
            continue;
        }
        ++n;
        i += characterLength(text, i);
    }
    return n;
}

}  // namespace qvox::results
