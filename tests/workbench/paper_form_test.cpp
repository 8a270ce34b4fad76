// The paper form: every field is checked before anything is written, and a
// form that passes appends exactly what q_vox_results --score appends.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include "support.h"
#include "workbench/paper_form_check.h"
#include "workbench/score_form_dialog.h"

using namespace qvox::workbench;
using qvox::testing::WorkDir;

namespace {

// 120 answers: six letters repeated 20 times.
const QString kAnswers = QString("yynnyn").repeated(20);
// One existing record ending in CRLF; an append must leave it untouched and follow it.
const QByteArray kClassFile("Orla Fenwickham: 2550: 1850: English 10K 18 15 10 6 2: 3 \r\n");

// The same results file twice, mine.txt for the dialog and theirs.txt for
// the command line; the dialog is given the form's fields.
void fillIn(ScorePaperFormDialog& dialog, const QString& identity, const QString& code, const QString& answers) {
    // Both files start the same, so comparing them afterwards shows whether both front ends
    // appended the same bytes.
    qvox::testing::writeFile("mine.txt", kClassFile);
    qvox::testing::writeFile("theirs.txt", kClassFile);
    dialog.wordFile()->setText(QStringLiteral(QVOX_WORD_FILE));
    dialog.identity()->setText(identity);
    dialog.code()->setText(code);
    dialog.answers()->setPlainText(answers);
    // Confirmation always answers yes, so submit goes on to write.
    dialog.setConfirm([](const QString&) { return true; });
}

// Runs the command line with the same code, identity, answers and word file, appending to
// theirs.txt; the test reads its exit status.
qvox::testing::ProgramRun scoreOntoTheirs(const QString& identity, const QString& code, const QString& answers) {
    return qvox::testing::runResults({"--score", code.toStdString(), "--identity", identity.toStdString(), "--answers",
                                      answers.toStdString(), "--append", "theirs.txt", "--word-file", QVOX_WORD_FILE});
}

}  // namespace

class PaperFormTest : public QObject {
    Q_OBJECT

private slots:
    void checksEveryField_data() {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("answers");
        // Letters for the fields with errors, always in the order identity, code, answers; empty
        // when the form passes.
        QTest::addColumn<QString>("wrong");  // the fields with an error, in order: i c a
        QTest::newRow("all fine") << "Ana"
                                  << "17" << kAnswers << "";
        // Blanks around the code, capitals, and spaces and line breaks in the answers are
        // accepted: ten letters per line over 12 lines make 120.
        QTest::newRow("groups and capitals") << "Ana"
                                             << " 0 " << QString("YYNNY NYNYN\n").repeated(12) << "";
        QTest::newRow("blank name") << "  "
                                    << "17" << kAnswers << "i";
        // 10000 is rejected, while 9999 passes in another table, so the code must fit in four
        // digits.
        QTest::newRow("code too big") << "Ana"
                                      << "10000" << kAnswers << "c";
        QTest::newRow("negative code") << "Ana"
                                       << "-1" << kAnswers << "c";
        QTest::newRow("code not a number") << "Ana"
                                           << "1a" << kAnswers << "c";
        QTest::newRow("empty code") << "Ana"
                                    << "" << kAnswers << "c";
        QTest::newRow("Arabic-Indic digits") << "Ana" << QString::fromUtf8("١٧") << kAnswers << "c";
        // Both 119 and 121 answers fail: exactly 120 are needed.
        QTest::newRow("119 answers") << "Ana"
                                     << "17" << kAnswers.left(119) << "a";
        QTest::newRow("121 answers") << "Ana"
                                     << "17" << kAnswers + "y"
                                     << "a";
        // The count is right at 120 but the last letter is neither y nor n.
        QTest::newRow("a letter not y or n") << "Ana"
                                             << "17" << kAnswers.left(119) + "x"
                                             << "a";
        // Every field is checked; all three errors are reported together, not only the first.
        QTest::newRow("everything wrong") << ""
                                          << "x"
                                          << ""
                                          << "ica";
    }
    void checksEveryField() {
        QFETCH(QString, identity);
        QFETCH(QString, code);
        QFETCH(QString, answers);
        QFETCH(QString, wrong);
        const PaperFormCheck check = checkPaperForm({identity, code, answers});
        QString found;
        if (!check.identityError.isEmpty()) found += 'i';
        if (!check.codeError.isEmpty()) found += 'c';
        if (!check.answersError.isEmpty()) found += 'a';
        QCOMPARE(found, wrong);
        // A form is produced only when no field has an error.
        QCOMPARE(check.form.has_value(), wrong.isEmpty());
        // Once groups and breaks are removed, the form holds exactly 120 answers.
        if (check.form) QCOMPARE(check.form->answers.size(), std::size_t{120});
    }

    void namesTheCharactersTheFileCannotHold() {
        // The ë fits in a single byte, 0xEB, but the two CJK characters do not and become '?'; the
        // form is still accepted.
        const PaperFormCheck check = checkPaperForm({QString::fromUtf8("Zoë 学生"), "5", kAnswers});
        QVERIFY(check.form);
        QCOMPARE(check.form->identity, std::string("Zo\xEB ??"));
        // The note shows the identity as it will be written, so the substitution is visible before
        // saving.
        QVERIFY(check.identityNote.contains(QString::fromUtf8("Zoë ??")));
    }

    void appendsWhatTheCommandLineAppends() {
        WorkDir dir;
        ScorePaperFormDialog dialog(QStringLiteral("mine.txt"));
        // An identity with a colon and a non-ASCII letter, which both front ends must write alike.
        fillIn(dialog, QString::fromUtf8("Renée: B"), "4711", kAnswers);
        // Asked first, with what will be written; a no appends nothing.
        QString asked;
        // The confirm callback gets the text of what will be written; returning false refuses the
        // write.
        dialog.setConfirm([&asked](const QString& what) {
            asked = what;
            return false;
        });
        // A refused submit returns an empty string and leaves the file byte for byte as it was.
        QCOMPARE(dialog.submit(), QString());
        QVERIFY2(asked.contains(QString::fromUtf8("Name: Renée: B")) && asked.contains("Raw: "), qPrintable(asked));
        QCOMPARE(qvox::testing::fileBytes("mine.txt"), kClassFile);
        dialog.setConfirm([](const QString&) { return true; });
        // On success submit returns the appended record; on failure it is empty and errors() says
        // why.
        const QString record = dialog.submit();
        QVERIFY2(!record.isEmpty(), qPrintable(dialog.errors()));

        QCOMPARE(scoreOntoTheirs(QString::fromUtf8("Renée: B"), "4711", kAnswers).status, 0);
        // Dialog and command line produced byte-identical files.
        QCOMPARE(qvox::testing::fileBytes("mine.txt"), qvox::testing::fileBytes("theirs.txt"));
        QVERIFY(qvox::testing::fileBytes("mine.txt").size() > kClassFile.size());
        QVERIFY(record.startsWith(QString::fromUtf8("Renée: B: ")));
        // The answers field is cleared after a successful append.
        QVERIFY(dialog.answers()->toPlainText().isEmpty());  // ready for the next form
    }

    // One table of typed inputs through both front ends: the command line
    // and the dialog accept the same ones and append the same line.
    void bothFrontEndsReadTheSameInputs_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<bool>("accepted");
        QString tabbed;
        // Tab-separated letters with CRLF line ends: 10 answers per row over 12 rows make 120.
        for (int row = 0; row < 12; ++row) tabbed += QString("y\tn\tY\tN\ty\tn\ty\tn\ty\tn\r\n");
        QTest::newRow("plain") << "17" << kAnswers << true;
        QTest::newRow("blanks around the code") << " 17 " << kAnswers << true;
        QTest::newRow("tab and line break around the code") << "\t17\n" << kAnswers << true;
        QTest::newRow("groups and capitals") << "0" << QString("YYNNY NYNYN\n").repeated(12) << true;
        QTest::newRow("pasted from a spreadsheet") << "9999" << tabbed << true;
        // Leading zeros pass while "00017" fails, so the limit is on the number of digits, not on
        // the value.
        QTest::newRow("leading zeros") << "0017" << kAnswers << true;
        QTest::newRow("five digits") << "00017" << kAnswers << false;
        QTest::newRow("a sign") << "+17" << kAnswers << false;
        QTest::newRow("a blank inside the code") << "1 7" << kAnswers << false;
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("١٧") << kAnswers << false;
        QTest::newRow("119 answers") << "17" << kAnswers.left(119) << false;
        QTest::newRow("121 answers") << "17" << kAnswers + "n" << false;
        QTest::newRow("a letter not y or n") << "17" << kAnswers.left(119) + "x" << false;
        // An accented y is not read as y.
        QTest::newRow("an accented y") << "17" << kAnswers.left(119) + QString::fromUtf8("ý") << false;
    }
    void bothFrontEndsReadTheSameInputs() {
        QFETCH(QString, code);
        QFETCH(QString, answers);
        QFETCH(bool, accepted);
        WorkDir dir;
        ScorePaperFormDialog dialog(QStringLiteral("mine.txt"));
        fillIn(dialog, "Ana", code, answers);
        // The dialog accepts exactly the inputs for which the command line exits 0; everything it
        // rejects makes the command line exit with status 2.
        QCOMPARE(!dialog.submit().isEmpty(), accepted);
        QCOMPARE(scoreOntoTheirs("Ana", code, answers).status, accepted ? 0 : 2);
        // Identical files either way, and grown only when accepted.
        QCOMPARE(qvox::testing::fileBytes("mine.txt"), qvox::testing::fileBytes("theirs.txt"));
        QCOMPARE(qvox::testing::fileBytes("mine.txt").size() > kClassFile.size(), accepted);
    }

    void writesNothingWhenAFieldIsWrong_data() {
        QTest::addColumn<QString>("results");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QString>("errorLabel");
        QTest::newRow("answers short") << "mine.txt"
                                       << "1" << kAnswers.left(100) << "answersError";
        QTest::newRow("bad code") << "mine.txt"
                                  << "99999" << kAnswers << "codeError";
        // A results file that does not exist is an error of its own; the dialog must not create
        // it.
        QTest::newRow("no results file") << "absent.txt"
                                         << "1" << kAnswers << "resultsFileError";
    }
    void writesNothingWhenAFieldIsWrong() {
        QFETCH(QString, results);
        QFETCH(QString, code);
        QFETCH(QString, answers);
        QFETCH(QString, errorLabel);
        WorkDir dir;
        // A known one-line content, so any write at all would show in the comparison below.
        qvox::testing::writeFile("mine.txt", "x\r\n");
        ScorePaperFormDialog dialog(results);
        dialog.wordFile()->setText(QStringLiteral(QVOX_WORD_FILE));
        dialog.identity()->setText("Ana");
        dialog.code()->setText(code);
        dialog.answers()->setPlainText(answers);
        dialog.setConfirm([](const QString&) { return true; });
        QCOMPARE(dialog.submit(), QString());
        // Each field's error label is found by its object name, as given in the errorLabel column.
        auto* label = dialog.findChild<QLabel*>(errorLabel);
        QVERIFY(label && !label->isHidden() && !label->text().isEmpty());
        QCOMPARE(qvox::testing::fileBytes("mine.txt"), QByteArray("x\r\n"));
        // A failed submit did not create the absent file.
        QVERIFY(!QFile::exists("absent.txt"));
        // The typed answers stay in place after a rejected submit.
        QCOMPARE(dialog.answers()->toPlainText(), answers);  // nothing typed is lost
    }
};

QTEST_MAIN(PaperFormTest)
#include "paper_form_test.moc"
