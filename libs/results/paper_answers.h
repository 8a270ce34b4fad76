// What a teacher types from a paper form, read the same way by the command
// line (--score) and the window's scoring dialog: the code, and the answers.
//
//   parseTestCode(" 17 ")                  -> 17
//   parsePaperAnswers("yyNn y\tn\r\n...")  -> 120 letters 'y'/'n', or the problem
//
// Blanks (no-break ones too), tabs and line breaks around the code and between the answer
// letters are ignored: answers come grouped in tens, as the form's rows are,
// or pasted from a spreadsheet. 'Y' and 'N' count as 'y' and 'n'. Texts are
// UTF-8; a character that is no answer is reported whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qvox::results {

// A code from 0 to 9999, digits only; empty otherwise.
std::optional<std::int32_t> parseTestCode(std::string_view text);

struct NotAnAnswer {
    std::size_t position;   // 1-based, counting answer characters only
    std::string character;  // as typed (UTF-8)
};
struct WrongAnswerCount {
    std::size_t count;  // letters typed
};
using AnswersProblem = std::variant<NotAnAnswer, WrongAnswerCount>;

// The 120 answers in form order as lower-case 'y'/'n', or the first problem:
// a character that is no answer, else a count other than 120.
std::variant<std::string, AnswersProblem> parsePaperAnswers(std::string_view text);

// How many answer characters the text holds so far (gaps left out).
std::size_t answerCharacterCount(std::string_view text);

}  // namespace qvox::results
