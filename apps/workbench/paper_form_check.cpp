/*
 * Checks each field of a typed-in paper form on its own and turns the results parsers' verdicts
 * into the window's messages, so all three errors come out of one pass. checkPaperForm runs the
 * identity, code and answers checks, each writing its value into one shared PaperForm. Only when
 * all three error texts are empty is that form moved into the result; an identity note does not
 * hold it back.
 */
#include "workbench/paper_form_check.h"

#include <QObject>
#include <utility>

#include "engine/codepage.h"
#include "engine/test_run.h"
#include "results/paper_answers.h"

namespace qvox::workbench {

namespace {

std::string utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Returns an error text, or else an empty text with the encoded bytes in bytes; note is set only
// when the round trip changes the text.
QString checkIdentity(const QString& identity, std::string& bytes, QString& note) {
    if (identity.trimmed().isEmpty()) return QObject::tr("Type the taker's name as written on the form.");
    // Line breaks would split the record; the test program's field cannot hold them.
    QString flat = identity;
    for (QChar& c : flat)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
    const QByteArray utf8 = flat.toUtf8();
    bytes = codepage::fromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    // Encoding and then decoding shows what the file will really hold, so any character the code
    // page lacks makes back differ from flat.
    const std::string back = codepage::toUtf8(bytes);
    if (QString::fromStdString(back) != flat)
        note = QObject::tr("Characters the results file cannot hold are saved as \"?\": %1")
                   .arg(QString::fromStdString(back));
    return {};
}

QString checkCode(const QString& text, int& code) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return QObject::tr("Type the code printed on the form (0 to 9999).");
    // The parser gets the text as typed; the trimmed copy only serves the empty test and the
    // choice of message.
    if (const auto parsed = results::parseTestCode(utf8(text))) {
        code = *parsed;
        return {};
    }
    // On a failed parse, any non-digit picks the digits-only message; a text of digits only, such
    // as "12345", gets the plain range message.
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QObject::tr("The code is a whole number from 0 to 9999, digits only.");
    return QObject::tr("The code is a whole number from 0 to 9999.");
}

QString checkAnswers(const QString& text, std::string& answers) {
    auto parsed = results::parsePaperAnswers(utf8(text));
    if (auto* letters = std::get_if<std::string>(&parsed)) {
        answers = std::move(*letters);
        return {};
    }
    // The parse gave no letters, so the variant holds a problem: a bad character at some position
    // or a wrong count.
    const auto& problem = std::get<results::AnswersProblem>(parsed);
    if (const auto* wrong = std::get_if<results::NotAnAnswer>(&problem))
        return QObject::tr("Answer %1 is \"%2\": type only y (yes) or n (no).")
            .arg(wrong->position)
            .arg(QString::fromStdString(wrong->character));
    // Every problem that is not NotAnAnswer is read as WrongAnswerCount; std::get would throw
    // bad_variant_access on any other alternative.
    return QObject::tr("%1 answers typed; the form has %2.")
        .arg(std::get<results::WrongAnswerCount>(problem).count)
        .arg(kTestLength);
}

}  // namespace

int answerLetterCount(const QString& answers) {
    return static_cast<int>(results::answerCharacterCount(utf8(answers)));
}

PaperFormCheck checkPaperForm(const PaperFormInput& input) {
    PaperFormCheck check;
    PaperForm form;
    check.identityError = checkIdentity(input.identity, form.identity, check.identityNote);
    check.codeError = checkCode(input.code, form.code);
    check.answersError = checkAnswers(input.answers, form.answers);
    if (check.identityError.isEmpty() && check.codeError.isEmpty() && check.answersError.isEmpty())
        check.form = std::move(form);
    return check;
}

}  // namespace qvox::workbench
