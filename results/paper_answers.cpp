#include "results/paper_answers.h"

#include "engine/test_run.h"

namespace qvox::results {
namespace {

bool isGap(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isGap(text.front())) text.remove_prefix(1);
    while (!text.empty() && isGap(text.back())) text.remove_suffix(1);
    return text;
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
        if (isGap(text[i])) {
            ++i;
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
        if (isGap(text[i])) {
            ++i;
            continue;
        }
        ++n;
        i += characterLength(text, i);
    }
    return n;
}

}  // namespace qvox::results
