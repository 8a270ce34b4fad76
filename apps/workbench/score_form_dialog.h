// Scores a paper form typed in by the teacher and appends its result line,
// the very line the test would have appended for that code, identity and
// answers. Every field is checked before anything is written; the dialog
// stays open for the next form.
#pragma once

#include <functional>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qvox::workbench {

class ScorePaperFormDialog : public QDialog {
public:
    ScorePaperFormDialog(const QString& resultsFile, QWidget* parent = nullptr);

    // Checks every field and, if all pass, appends. Returns the record
    // appended (UTF-8), or an empty string when something was wrong (the
    // reasons are shown beside the fields).
    QString submit();
    // Asked once before the line is appended, with what will be written;
    // appends only on true. By default a question box.
    void setConfirm(std::function<bool(const QString& what)> confirm) { confirm_ = std::move(confirm); }

    QLineEdit* resultsFile() const noexcept { return results_; }
    QLineEdit* wordFile() const noexcept { return words_; }
    QLineEdit* identity() const noexcept { return identity_; }
    QLineEdit* code() const noexcept { return code_; }
    QPlainTextEdit* answers() const noexcept { return answers_; }
    QString errors() const;  // every message on show, one a line

private:
    std::function<bool(const QString&)> confirm_;
    void updateCount();
    QLabel* errorLabel(const QString& name);

    QLineEdit* results_;
    QLineEdit* words_;
    QLineEdit* identity_;
    QLineEdit* code_;
    QPlainTextEdit* answers_;
    QLabel* count_;
    QLabel* resultsError_;
    QLabel* wordsError_;
    QLabel* identityError_;
    QLabel* codeError_;
    QLabel* answersError_;
    QLabel* outcome_;
};

// The word file the test beside `resultsFile` reads: q_vox_res/english10k.txt
// in the results file's folder if there is one, else in the working folder.
QString defaultWordFile(const QString& resultsFile);

}  // namespace qvox::workbench
