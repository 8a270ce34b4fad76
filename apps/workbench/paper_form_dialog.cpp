/*
 * Builds the paper form of a chosen code from a word file and either saves it as a PDF or prints
 * it. save and print both get their pages from document, which reads the code's items and turns an
 * engine error into a message. The outcome label reports the result of the latest attempt.
 * readOnly_ lists the paths that are refused as targets: save passes them to openAsResults, and
 * print passes them to printDocument.
 */
#include "workbench/paper_form_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "engine/codepage.h"
#include "engine/errors.h"
#include "reports/paper_form.h"
#include "results/forms.h"
#include "workbench/csv_export.h"
#include "workbench/print_document.h"
#include "workbench/score_form_dialog.h"

namespace qvox::workbench {

// Both paths default into folder, and the output name carries code 0, matching the spin box's
// starting value.
PaperFormPdfDialog::PaperFormPdfDialog(const QString& folder, QWidget* parent, QStringList readOnly)
    : QDialog(parent),
      code_(new QSpinBox(this)),
      key_(new QCheckBox(tr("With the scoring &key page"), this)),
      words_(new QLineEdit(defaultWordFile(QDir(folder).filePath(QStringLiteral("q_vox_dat.txt"))), this)),
      output_(new QLineEdit(QDir(folder).filePath(QStringLiteral("paper_form_0.pdf")), this)),
      outcome_(new QLabel(this)),
      readOnly_(std::move(readOnly)) {
    setWindowTitle(tr("Paper form"));
    code_->setObjectName(QStringLiteral("code"));
    code_->setRange(0, 9999);
    code_->setToolTip(tr("The code of the test form: the same code gives the same items in the same order"));
    key_->setObjectName(QStringLiteral("withKey"));
    key_->setChecked(true);
    key_->setToolTip(tr("A second page lists each item's band, for scoring by hand"));
    words_->setObjectName(QStringLiteral("wordFile"));
    words_->setToolTip(tr("The word file the test reads"));
    output_->setObjectName(QStringLiteral("output"));
    output_->setToolTip(tr("The PDF to write"));
    outcome_->setObjectName(QStringLiteral("outcome"));
    outcome_->setWordWrap(true);
    // With code 42, ".../paper_form_0.pdf" becomes ".../paper_form_42.pdf"; a name such as
    // "class7.pdf" does not start with the prefix and is left alone.
    connect(code_, &QSpinBox::valueChanged, this, [this](int code) {
        // Follow the code in the suggested name until the user names the file.
        const QFileInfo out(output_->text());
        if (out.fileName().startsWith(QStringLiteral("paper_form_")))
            output_->setText(out.dir().filePath(QStringLiteral("paper_form_%1.pdf").arg(code)));
    });

    auto* browse = new QPushButton(tr("&Browse…"), this);
    connect(browse, &QPushButton::clicked, this, [this] {
        // The dialog opens at the current output path; a cancel returns an empty path, which
        // leaves the field unchanged.
        const QString path =
            QFileDialog::getSaveFileName(this, tr("Save the paper form"), output_->text(), tr("PDF files (*.pdf)"));
        if (!path.isEmpty()) output_->setText(path);
    });
    auto* browseWords = new QPushButton(tr("B&rowse…"), this);
    browseWords->setObjectName(QStringLiteral("browseWordFile"));
    connect(browseWords, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Choose the word file"), words_->text(),
                                                          tr("Word files (*.txt);;All files (*)"));
        if (!path.isEmpty()) words_->setText(path);
    });
    auto* outRow = new QHBoxLayout;
    outRow->addWidget(output_, 1);
    outRow->addWidget(browse);
    auto* wordsRow = new QHBoxLayout;
    wordsRow->addWidget(words_, 1);
    wordsRow->addWidget(browseWords);
    // A row holding a layout gets no buddy by itself: without one the label
    // would show its "&" instead of underlining the key.
    auto buddyLabel = [this](const QString& text, QWidget* buddy) {
        auto* label = new QLabel(text, this);
        label->setBuddy(buddy);
        return label;
    };
    auto* form = new QFormLayout;
    form->addRow(tr("&Code:"), code_);
    // An empty label puts the check box in the field column, under the other inputs.
    form->addRow(QString(), key_);
    form->addRow(buddyLabel(tr("&Word file:"), words_), wordsRow);
    form->addRow(buddyLabel(tr("&Save as:"), output_), outRow);

    // Close emits rejected, which is wired below to reject.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* save = buttons->addButton(tr("Save &PDF"), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("saveButton"));
    // As the default button, Save runs when Enter is pressed in the fields.
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, [this] { this->save(); });
    QPushButton* print = buttons->addButton(tr("P&rint…"), QDialogButtonBox::ActionRole);
    print->setObjectName(QStringLiteral("printButton"));
    connect(print, &QPushButton::clicked, this, [this] { this->print(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(outcome_);
    layout->addWidget(buttons);
    // The dialog is 560 pixels wide and only as tall as its contents need.
    resize(560, sizeHint().height());
}

// The items come from the spin box's code and the word file path as typed. An EngineError from
// reading or laying out the form leaves its message in error and yields no document.
std::optional<reports::PagedDocument> PaperFormPdfDialog::document(QString& error) const {
    try {
        const auto items = results::formItems(code_->value(), words_->text().toStdString());
        return reports::paperForm(code_->value(), items, key_->isChecked());
    } catch (const EngineError& e) {
        // The engine's text goes through codepage::toUtf8 before it is shown.
        error = QString::fromStdString(codepage::toUtf8(e.what()));
        return std::nullopt;
    }
}

QString PaperFormPdfDialog::save() {
    // openAsResults is asked first: a non-empty answer, such as a refusal of a read-only path,
    // stops the save before any document is built. Otherwise document and then writePdf may each
    // set the reason.
    QString error = openAsResults(output_->text(), readOnly_);
    if (error.isEmpty())
        if (const auto pages = document(error)) error = reports::writePdf(output_->text(), *pages);
    // The label shows either the saved path or the first reason met.
    outcome_->setText(error.isEmpty() ? tr("Saved %1").arg(output_->text()) : tr("Not saved: %1").arg(error));
    return error;
}

void PaperFormPdfDialog::print() {
    QString error;
    const auto pages = document(error);
    // No output path is checked here, because the print dialog chooses the target and
    // printDocument applies readOnly_ itself.
    if (!pages) outcome_->setText(tr("Not printed: %1").arg(error));
    // A cancelled dialog is no failure: only the printer's or the file's
    // reason is shown.
    else if (const QString failed = printDocument(this, *pages, readOnly_); !failed.isEmpty())
        outcome_->setText(tr("Not printed: %1").arg(failed));
    else outcome_->clear();
}

}  // namespace qvox::workbench
