/*
 * Checks the three typed fields of a paper form separately, so that checkPaperForm reports every
 * field's problem at once. The PaperForm is kept only when none of the three checks has an error.
 * The identity is converted to code-page bytes and back again to show which characters will not
 * survive the conversion. The code must be one to four digits, and the answers must be exactly
 * kPaperAnswers letters y or n once blanks are skipped.
 */
#include "workbench/paper_form_check.h"

#include <QObject>

#include "engine/codepage.h"

namespace qvox::workbench {

namespace {

bool isGap(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

QString checkIdentity(const QString& identity, std::string& bytes, QString& note) {
    if (identity.trimmed().isEmpty()) return QObject::tr("Type the taker's name as written on the form.");
    // Line breaks would split the record; the test program's field cannot hold them.
    QString flat = identity;
    for (QChar& c : flat)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
    const QByteArray utf8 = flat.toUtf8();
    bytes = codepage::fromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    const std::string back = codepage::toUtf8(bytes);
    // A round trip that differs means some character has no byte in the code page. The note shows
    // the text as it will be stored, and the field still passes.
    if (QString::fromStdString(back) != flat)
        note = QObject::tr("Characters the results file cannot hold are saved as \"?\": %1")
                   .arg(QString::fromStdString(back));
    return {};
}

QString checkCode(const QString& text, int& code) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return QObject::tr("Type the code printed on the form (0 to 9999).");
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QObject::tr("The code is a whole number from 0 to 9999, digits only.");
    // Length is tested after the digit test, so five digits are refused even as 00012, whose value
    // would fit.
    if (t.size() > 4) return QObject::tr("The code is a whole number from 0 to 9999.");
    code = t.toInt();
    return {};
}

QString checkAnswers(const QString& text, std::string& answers) {
    int position = 0;
    for (const QChar c : text) {
        if (isGap(c)) continue;
        // position counts letters, not characters, so the message names the right answer number
        // even when blanks come before it.
        ++position;
        const QChar lower = c.toLower();
        if (lower != QLatin1Char('y') && lower != QLatin1Char('n'))
            return QObject::tr("Answer %1 is \"%2\": type only y (yes) or n (no).").arg(position).arg(c);
        // On an error answers may hold only part of the letters; the form is used only when all
        // three checks pass.
        answers.push_back(static_cast<char>(lower.unicode()));
    }
    if (position != kPaperAnswers)
        return QObject::tr("%1 answers typed; the form has %2.").arg(position).arg(kPaperAnswers);
    return {};
}

}  // namespace

// Counts by the same rule as checkAnswers, so the counter and the check agree on what a letter is.
int answerLetterCount(const QString& answers) {
    int n = 0;
    for (const QChar c : answers)
        if (!isGap(c)) ++n;
    return n;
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
