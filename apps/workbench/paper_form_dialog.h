// Makes the paper form of a code as a PDF, with its scoring key if wanted,
// the same file as `q_vox_results --form CODE --pdf OUT.pdf [--key]`, or
// prints it.
#pragma once

#include <QDialog>
#include <QStringList>
#include <optional>

#include "reports/page_output.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace qvox::workbench {

class PaperFormPdfDialog : public QDialog {
public:
    // readOnly: the files the window has open, never written over.
    PaperFormPdfDialog(const QString& folder, QWidget* parent = nullptr, QStringList readOnly = {});

    // Writes the PDF; returns an empty string, or the reason shown.
    QString save();
    // Asks for a printer and prints the same pages.
    void print();

    QSpinBox* code() const noexcept { return code_; }
    QCheckBox* key() const noexcept { return key_; }
    QLineEdit* wordFile() const noexcept { return words_; }
    QLineEdit* output() const noexcept { return output_; }

private:
    std::optional<reports::PagedDocument> document(QString& error) const;

    QSpinBox* code_;
    QCheckBox* key_;
    QLineEdit* words_;
    QLineEdit* output_;
    QLabel* outcome_;
    QStringList readOnly_;
};

}  // namespace qvox::workbench
