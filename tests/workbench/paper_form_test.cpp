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

const QString kAnswers = QString("yynnyn").repeated(20);

}  // namespace

class PaperFormTest : public QObject {
    Q_OBJECT

private slots:
    void checksEveryField_data() {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QString>("wrong");  // the fields with an error, in order: i c a
        QTest::newRow("all fine") << "Ana"
                                  << "17" << kAnswers << "";
        QTest::newRow("groups and capitals") << "Ana"
                                             << " 0 " << QString("YYNNY NYNYN\n").repeated(12) << "";
        QTest::newRow("blank name") << "  "
                                    << "17" << kAnswers << "i";
        QTest::newRow("code too big") << "Ana"
                                      << "10000" << kAnswers << "c";
        QTest::newRow("negative code") << "Ana"
                                       << "-1" << kAnswers << "c";
        QTest::newRow("code not a number") << "Ana"
                                           << "1a" << kAnswers << "c";
        QTest::newRow("empty code") << "Ana"
                                    << "" << kAnswers << "c";
        QTest::newRow("Arabic-Indic digits") << "Ana" << QString::fromUtf8("١٧") << kAnswers << "c";
        QTest::newRow("119 answers") << "Ana"
                                     << "17" << kAnswers.left(119) << "a";
        QTest::newRow("121 answers") << "Ana"
                                     << "17" << kAnswers + "y"
                                     << "a";
        QTest::newRow("a letter not y or n") << "Ana"
                                             << "17" << kAnswers.left(119) + "x"
                                             << "a";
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
        QCOMPARE(check.form.has_value(), wrong.isEmpty());
        if (check.form) QCOMPARE(check.form->answers.size(), std::size_t{120});
    }

    void namesTheCharactersTheFileCannotHold() {
        const PaperFormCheck check = checkPaperForm({QString::fromUtf8("Zoë 学生"), "5", kAnswers});
        QVERIFY(check.form);
        QCOMPARE(check.form->identity, std::string("Zo\xEB ??"));
        QVERIFY(check.identityNote.contains(QString::fromUtf8("Zoë ??")));
    }

    void appendsWhatTheCommandLineAppends() {
        WorkDir dir;
        const QByteArray before("Orla Fenwickham: 2550: 1850: English 10K 18 15 10 6 2: 3 \r\n");
        qvox::testing::writeBytes("mine.txt", before);
        qvox::testing::writeBytes("theirs.txt", before);
        ScorePaperFormDialog dialog(QStringLiteral("mine.txt"));
        dialog.wordFile()->setText(QStringLiteral(QVOX_WORD_FILE));
        dialog.identity()->setText(QString::fromUtf8("Renée: B"));
        dialog.code()->setText("4711");
        dialog.answers()->setPlainText(kAnswers);
        // Asked first, with what will be written; a no appends nothing.
        QString asked;
        dialog.setConfirm([&asked](const QString& what) {
            asked = what;
            return false;
        });
        QCOMPARE(dialog.submit(), QString());
        QVERIFY2(asked.contains(QString::fromUtf8("Name: Renée: B")) && asked.contains("Raw: "), qPrintable(asked));
        QCOMPARE(qvox::testing::readBytes("mine.txt"), before);
        dialog.setConfirm([](const QString&) { return true; });
        const QString record = dialog.submit();
        QVERIFY2(!record.isEmpty(), qPrintable(dialog.errors()));

        const qvox::testing::CommandRun cli = qvox::testing::runResults(
            {"--score", "4711", "--identity", QString::fromUtf8("Renée: B"), "--answers", kAnswers, "--append",
             "theirs.txt", "--word-file", QStringLiteral(QVOX_WORD_FILE)});
        QCOMPARE(cli.status, 0);
        QCOMPARE(qvox::testing::readBytes("mine.txt"), qvox::testing::readBytes("theirs.txt"));
        QVERIFY(qvox::testing::readBytes("mine.txt").size() > before.size());
        QVERIFY(record.startsWith(QString::fromUtf8("Renée: B: ")));
        QVERIFY(dialog.answers()->toPlainText().isEmpty());  // ready for the next form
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
        QTest::newRow("no results file") << "absent.txt"
                                         << "1" << kAnswers << "resultsFileError";
    }
    void writesNothingWhenAFieldIsWrong() {
        QFETCH(QString, results);
        QFETCH(QString, code);
        QFETCH(QString, answers);
        QFETCH(QString, errorLabel);
        WorkDir dir;
        qvox::testing::writeBytes("mine.txt", "x\r\n");
        ScorePaperFormDialog dialog(results);
        dialog.wordFile()->setText(QStringLiteral(QVOX_WORD_FILE));
        dialog.identity()->setText("Ana");
        dialog.code()->setText(code);
        dialog.answers()->setPlainText(answers);
        dialog.setConfirm([](const QString&) { return true; });
        QCOMPARE(dialog.submit(), QString());
        auto* label = dialog.findChild<QLabel*>(errorLabel);
        QVERIFY(label && !label->isHidden() && !label->text().isEmpty());
        QCOMPARE(qvox::testing::readBytes("mine.txt"), QByteArray("x\r\n"));
        QVERIFY(!QFile::exists("absent.txt"));
        QCOMPARE(dialog.answers()->toPlainText(), answers);  // nothing typed is lost
    }
};

QTEST_MAIN(PaperFormTest)
#include "paper_form_test.moc"
