// The checks of a typed-in paper form, made before anything is written: the
// teacher sees every wrong field at once, and a form with one is not scored.
#pragma once

#include <QString>
#include <optional>
#include <string>

namespace qvox::workbench {

inline constexpr int kPaperAnswers = 120;

struct PaperFormInput {
    QString identity;
    QString code;
    QString answers;
};

// A form that passed: the identity as Windows-1252 bytes, the code, and the
// answers as exactly 120 lower-case 'y'/'n' letters in form order.
struct PaperForm {
    std::string identity;
    int code = 0;
    std::string answers;
};

struct PaperFormCheck {
    // Empty where the field is fine; otherwise what is wrong with it.
    QString identityError;
    QString codeError;
    QString answersError;
    // Not an error: what the record will hold instead of what was typed.
    QString identityNote;
    std::optional<PaperForm> form;  // set when every field passed
};

// Answers may be typed in groups: blanks between the letters are ignored,
// and 'Y'/'N' count as 'y'/'n'.
PaperFormCheck checkPaperForm(const PaperFormInput& input);

// How many answer letters the text holds so far, for the counter beside the field.
int answerLetterCount(const QString& answers);

}  // namespace qvox::workbench
