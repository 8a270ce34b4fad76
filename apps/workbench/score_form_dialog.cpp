/*
 * A dialog for typing in a paper test form and appending its scored result line to an existing
 * results file. The constructor builds five input fields, each with a hidden error label under it,
 * plus a live answer count and an outcome label. submit() validates everything, reveals every
 * error label that has a message at once, and builds a preview of the counts and scores. It then
 * asks confirm_, appends through results::scorePaperForm, and clears the name and answers so the
 * next form with the same code can be typed straight away. Editing a field hides its error, so
 * errors() reports only messages that still apply.
 */
#include "workbench/score_form_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>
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
#include "engine/scoring.h"
#include "reports/score_texts.h"
#include "engine/test_run.h"
#include "engine/word_list.h"
#include "results/forms.h"
#include "workbench/paper_form_check.h"

namespace qvox::workbench {

// Searches in this order: kWordFilePath beside the results file, then relative to the working
// folder (made absolute), then under q-vox/ in the generic data locations, then ../share/q-vox/
// next to the executable. For example, results file /t/c/res.txt gives /t/c/ joined with
// kWordFilePath if that file exists.
QString defaultWordFile(const QString& resultsFile) {
    const QString relative = QString::fromLatin1(kWordFilePath);
    if (!resultsFile.isEmpty()) {
        const QString beside = QDir::cleanPath(QFileInfo(resultsFile).dir().filePath(relative));
        if (QFileInfo::exists(beside)) return beside;
    }
    if (QFileInfo::exists(relative)) return QFileInfo(relative).absoluteFilePath();
    // The one the programs ship, in the installed data folder, or in the
    // data folder of the tree the program was installed into (any prefix).
    const QString shipped =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("q-vox/") + relative);
    if (!shipped.isEmpty()) return shipped;
    const QString prefix =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/q-vox/") + relative);
    // When nothing is found, the bare relative path is still returned, so the field is never empty
    // and submit() reports the missing word file by name.
    return QFileInfo::exists(prefix) ? prefix : relative;
}

// Labels start hidden and parented to the dialog; submit() shows one only when it has text, and
// errors() skips hidden ones.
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
    // Only the length is capped here; whether the code is in range is judged by checkPaperForm in
    // submit().
    code_->setMaxLength(8);
    answers_->setObjectName(QStringLiteral("answers"));
    answers_->setTabChangesFocus(true);
    answers_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    answers_->setPlaceholderText(tr("120 letters y or n in the order of the form; blanks between groups are ignored"));
    answers_->setToolTip(answers_->placeholderText());
    // Five text lines tall, whatever fixed-width font the system gives.
    answers_->setFixedHeight(answers_->fontMetrics().height() * 5);
    count_->setObjectName(QStringLiteral("answerCount"));
    outcome_->setObjectName(QStringLiteral("outcome"));
    outcome_->setWordWrap(true);
    outcome_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* form = new QFormLayout;
    // Each field gets a second, unlabelled row holding its error label, so a message sits directly
    // under the field it concerns.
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
    // The record submit() returns is dropped here; the outcome label already shows it.
    connect(score, &QPushButton::clicked, this, [this] { submit(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(answers_, &QPlainTextEdit::textChanged, this, &ScorePaperFormDialog::updateCount);
    // An error goes as soon as its field is changed: it spoke of the old text.
    connect(results_, &QLineEdit::textChanged, resultsError_, &QWidget::hide);
    connect(words_, &QLineEdit::textChanged, wordsError_, &QWidget::hide);
    connect(identity_, &QLineEdit::textChanged, identityError_, &QWidget::hide);
    connect(code_, &QLineEdit::textChanged, codeError_, &QWidget::hide);
    connect(answers_, &QPlainTextEdit::textChanged, answersError_, &QWidget::hide);
    // The default asks with a Yes/No box showing the preview. setConfirm can replace it, and an
    // empty function skips the question entirely (see the check before appending).
    confirm_ = [this](const QString& what) {
        QMessageBox box(QMessageBox::Question, windowTitle(), tr("Append this result?"),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setInformativeText(what);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes;
    };

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(outcome_);
    layout->addWidget(buttons);
    setTabOrder(results_, words_);
    setTabOrder(words_, identity_);
    setTabOrder(identity_, code_);
    setTabOrder(code_, answers_);
    setTabOrder(answers_, score);
    // The file paths usually arrive prefilled, so typing starts at the name.
    identity_->setFocus();
    // Sets the count text before any typing, since textChanged has not fired yet.
    updateCount();
    resize(620, sizeHint().height());
}

void ScorePaperFormDialog::updateCount() {
    count_->setText(tr("%1 of %2 answers").arg(answerLetterCount(answers_->toPlainText())).arg(kTestLength));
}

QString ScorePaperFormDialog::errors() const {
    QStringList list;
    for (QLabel* l : {resultsError_, wordsError_, identityError_, codeError_, answersError_})
        if (!l->isHidden() && !l->text().isEmpty()) list << l->text();
    return list.join(QLatin1Char('\n'));
}

QString ScorePaperFormDialog::submit() {
    const PaperFormCheck check = checkPaperForm({identity_->text(), code_->text(), answers_->toPlainText()});
    auto show = [](QLabel* label, const QString& text) {
        label->setText(text);
        label->setVisible(!text.isEmpty());
    };
    const QFileInfo results(results_->text());
    show(resultsError_,
         results_->text().isEmpty() ? tr("Choose the results file to append to.")
         : !results.exists()
             ? tr("There is no file %1; the line is only appended to a file that exists.").arg(results_->text())
         : results.isDir() ? tr("%1 is a folder.").arg(results_->text())
                           : QString());
    show(wordsError_,
         QFileInfo(words_->text()).isFile() ? QString() : tr("There is no word file %1.").arg(words_->text()));
    // A note is shown in the same label when there is no error. It does not block appending,
    // because only check.form and the two file labels decide below.
    show(identityError_, check.identityError.isEmpty() ? check.identityNote : check.identityError);
    show(codeError_, check.codeError);
    show(answersError_, check.answersError);
    outcome_->clear();
    // All five labels are updated before this return, so every problem is shown at once rather
    // than one per click.
    if (!check.form || !resultsError_->isHidden() || !wordsError_->isHidden()) return {};

    try {
        // What will be written, from the form's items and the answers, shown once before the append.
        const auto items = results::formItems(check.form->code, words_->text().toStdString());
        LevelCounts counts{};
        for (std::size_t i = 0; i < items.size() && i < check.form->answers.size(); ++i)
            if (check.form->answers[i] == 'y' && items[i].level.size() == 1 && items[i].level[0] >= '0' &&
                items[i].level[0] <= '5')
                ++counts[static_cast<std::size_t>(items[i].level[0] - '0')];
        // These scores serve only the preview; the appended line is produced separately by
        // scorePaperForm from the same code, identity, answers and files.
        const Scores s = scoreCounts(counts);
        const QStringList flags = reports::flagWords(s.flags);
        const QString what =
            tr("Name: %1\nYes answers 6k–10k: %2 %3 %4 %5 %6\nYes to pseudo-words: %7\nRaw: %8   Adjusted: %9\n"
               "Flags: %10\n\nThe line goes at the end of\n%11")
                .arg(QString::fromStdString(codepage::toUtf8(check.form->identity)))
                .arg(counts[1]).arg(counts[2]).arg(counts[3]).arg(counts[4]).arg(counts[5]).arg(counts[0])
                .arg(s.raw).arg(s.adjusted)
                .arg(flags.isEmpty() ? tr("none") : flags.join(QStringLiteral(", ")), results_->text());
        // When the user declines, no file is touched and every field keeps its text.
        if (confirm_ && !confirm_(what)) {
            outcome_->setText(tr("Nothing was appended."));
            return {};
        }
        const std::string record =
            results::scorePaperForm(check.form->code, check.form->identity, check.form->answers,
                                    words_->text().toStdString(), results_->text().toStdString());
        const QString shown = QString::fromStdString(codepage::toUtf8(record));
        outcome_->setText(tr("Appended: %1").arg(shown));
        // Ready for the next form of the same code.
        identity_->clear();
        answers_->clear();
        identity_->setFocus();
        return shown;
    } catch (const EngineError& error) {
        outcome_->setText(tr("Nothing was appended: %1.").arg(QString::fromStdString(codepage::toUtf8(error.what()))));
        return {};
    }
}

}  // namespace qvox::workbench
