/*
 * A dialog that scores one paper form and appends its scored line to an existing results file. The
 * constructor builds five labelled inputs, each followed by its own hidden error label, plus a
 * live answer count and an outcome line. submit() checks the name, code and answers through
 * checkPaperForm and the two paths itself, and shows every error at once. Only when none blocks
 * does it call results::scorePaperForm. On success it clears the name and answers but keeps the
 * code and files, so the next form of the same code can be typed straight away.
 */
#include "workbench/score_form_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/codepage.h"
#include "engine/errors.h"
#include "engine/test_run.h"
#include "engine/word_list.h"
#include "results/forms.h"
#include "workbench/paper_form_check.h"

namespace qvox::workbench {

// Prefers the word file found at kWordFilePath under the results file's folder when it exists;
// otherwise the relative path itself is returned, and later checks resolve it against the working
// directory. An empty results name skips the lookup.
QString defaultWordFile(const QString& resultsFile) {
    const QString relative = QString::fromLatin1(kWordFilePath);
    if (!resultsFile.isEmpty()) {
        const QString beside = QDir::cleanPath(QFileInfo(resultsFile).dir().filePath(relative));
        if (QFileInfo::exists(beside)) return beside;
    }
    return relative;
}

// Usable from the member initializers because the QDialog base is already constructed. Labels
// start hidden; submit() shows one only when it has text, and errors() reads only the shown ones.
QLabel* ScorePaperFormDialog::errorLabel(const QString& name) {
    auto* label = new QLabel(this);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #a82800;"));
    label->hide();
    return label;
}

ScorePaperFormDialog::ScorePaperFormDialog(const QString& resultsFile, QWidget* parent)
    : QDialog(parent),
      results_(new QLineEdit(resultsFile, this)),
      words_(new QLineEdit(defaultWordFile(resultsFile), this)),
      identity_(new QLineEdit(this)),
      code_(new QLineEdit(this)),
      answers_(new QPlainTextEdit(this)),
      count_(new QLabel(this)),
      resultsError_(errorLabel(QStringLiteral("resultsFileError"))),
      wordsError_(errorLabel(QStringLiteral("wordFileError"))),
      identityError_(errorLabel(QStringLiteral("identityError"))),
      codeError_(errorLabel(QStringLiteral("codeError"))),
      answersError_(errorLabel(QStringLiteral("answersError"))),
      outcome_(new QLabel(this)) {
    setWindowTitle(tr("Score a paper form"));
    results_->setObjectName(QStringLiteral("resultsFile"));
    results_->setToolTip(tr("The results file the line is appended to; it must exist already"));
    words_->setObjectName(QStringLiteral("wordFile"));
    words_->setToolTip(tr("The word file the paper form was made from"));
    identity_->setObjectName(QStringLiteral("identity"));
    identity_->setToolTip(tr("The name written on the form"));
    code_->setObjectName(QStringLiteral("code"));
    code_->setPlaceholderText(tr("0 to 9999"));
    code_->setToolTip(tr("The code printed on the form"));
    // Only caps what can be typed; whether the code is in range is judged by checkPaperForm in
    // submit().
    code_->setMaxLength(8);
    answers_->setObjectName(QStringLiteral("answers"));
    answers_->setTabChangesFocus(true);
    answers_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    answers_->setPlaceholderText(tr("120 letters y or n in the order of the form; blanks between groups are ignored"));
    answers_->setToolTip(answers_->placeholderText());
    answers_->setFixedHeight(answers_->fontMetrics().height() * 5);
    count_->setObjectName(QStringLiteral("answerCount"));
    outcome_->setObjectName(QStringLiteral("outcome"));
    outcome_->setWordWrap(true);
    outcome_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* form = new QFormLayout;
    // Each field takes two rows, its input and then its error label under an empty caption, so
    // every error sits right below its own field.
    auto field = [&](const QString& label, QWidget* w, QLabel* error) {
        form->addRow(label, w);
        form->addRow(QString(), error);
    };
    field(tr("&Results file:"), results_, resultsError_);
    field(tr("&Word file:"), words_, wordsError_);
    field(tr("&Name:"), identity_, identityError_);
    field(tr("&Code:"), code_, codeError_);
    field(tr("&Answers:"), answers_, answersError_);
    form->addRow(QString(), count_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* score = buttons->addButton(tr("&Score and append"), QDialogButtonBox::ActionRole);
    score->setObjectName(QStringLiteral("scoreButton"));
    score->setDefault(true);
    // As the default button, Enter submits; the line submit() returns is dropped here.
    connect(score, &QPushButton::clicked, this, [this] { submit(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(answers_, &QPlainTextEdit::textChanged, this, &ScorePaperFormDialog::updateCount);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(outcome_);
    layout->addWidget(buttons);
    // Tab runs down the form and ends on the score button, while focus starts on the name.
    setTabOrder(results_, words_);
    setTabOrder(words_, identity_);
    setTabOrder(identity_, code_);
    setTabOrder(code_, answers_);
    setTabOrder(answers_, score);
    identity_->setFocus();
    // Run once so the count reads zero of the test length before any typing.
    updateCount();
    resize(620, sizeHint().height());
}

void ScorePaperFormDialog::updateCount() {
    count_->setText(tr("%1 of %2 answers").arg(answerLetterCount(answers_->toPlainText())).arg(kTestLength));
}

// Joins the visible, non-empty error texts one per line; an empty result means nothing is flagged.
QString ScorePaperFormDialog::errors() const {
    QStringList list;
    for (QLabel* l : {resultsError_, wordsError_, identityError_, codeError_, answersError_})
        if (!l->isHidden() && !l->text().isEmpty()) list << l->text();
    return list.join(QLatin1Char('\n'));
}

// Returns the appended line as shown, or an empty string when nothing was appended.
QString ScorePaperFormDialog::submit() {
    const PaperFormCheck check = checkPaperForm({identity_->text(), code_->text(), answers_->toPlainText()});
    auto show = [](QLabel* label, const QString& text) {
        label->setText(text);
        label->setVisible(!text.isEmpty());
    };
    // The first matching case wins: empty, then missing, then a folder. A folder path passes
    // exists() and so gets the folder message.
    const QFileInfo results(results_->text());
    show(resultsError_,
         results_->text().isEmpty() ? tr("Choose the results file to append to.")
         : !results.exists()
             ? tr("There is no file %1; the line is only appended to a file that exists.").arg(results_->text())
         : results.isDir() ? tr("%1 is a folder.").arg(results_->text())
                           : QString());
    show(wordsError_,
         QFileInfo(words_->text()).isFile() ? QString() : tr("There is no word file %1.").arg(words_->text()));
    // A note can show even when the form is valid; it does not block, since only check.form and
    // the two file labels gate the append below.
    show(identityError_, check.identityError.isEmpty() ? check.identityNote : check.identityError);
    show(codeError_, check.codeError);
    show(answersError_, check.answersError);
    // Cleared first so a failed check never leaves an earlier "Appended" line on screen.
    outcome_->clear();
    // Every label is already updated here, so all problems show together before returning.
    if (!check.form || !resultsError_->isHidden() || !wordsError_->isHidden()) return {};

    try {
        const std::string record =
            results::scorePaperForm(check.form->code, check.form->identity, check.form->answers,
                                    words_->text().toStdString(), results_->text().toStdString());
        // The record comes back in the file's code page and is converted to UTF-8 only for
        // display.
        const QString shown = QString::fromStdString(codepage::toUtf8(record));
        outcome_->setText(tr("Appended: %1").arg(shown));
        // Ready for the next form of the same code.
        identity_->clear();
        // Code and file fields stay as they are.
        answers_->clear();
        identity_->setFocus();
        return shown;
    } catch (const EngineError& error) {
        outcome_->setText(tr("Nothing was appended: %1.").arg(QString::fromStdString(codepage::toUtf8(error.what()))));
        return {};
    }
}

}  // namespace qvox::workbench
