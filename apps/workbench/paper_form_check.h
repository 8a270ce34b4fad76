// The checks of a typed-in paper form, made before anything is written: the
// teacher sees every wrong field at once, and a form with one is not scored.
#pragma once

#include <QString>
#include <optional>
#include <string>

namespace qvox::workbench {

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

// The code and the answers are read as the command line reads them
// (results/paper_answers.h); the messages are the window's.
PaperFormCheck checkPaperForm(const PaperFormInput& input);

// How many answer letters the text holds so far, for the counter beside the field.
int answerLetterCount(const QString& answers);

}  // namespace qvox::workbench
