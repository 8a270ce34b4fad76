// Text for the taker: the code page crossing, the program's title, the box
// text's period, and the guard that turns a failure into the box.
#include <QtTest>

#include "box_catcher.h"
#include "engine/errors.h"
#include "window/components/qt_text.h"
#include "window/components/error_box.h"
#include "window/components/guard.h"

using namespace qvox;
using namespace qvox::window;
using namespace qvox::window::components;

namespace {

// Kinds of failure the guarded step throws, one per row of guardShowsFailureInBox: an engine
// error, a ProgrammingError, and a plain int that is no exception class at all.
enum class Failure {
    Engine,
    CallerBug,
    Other
};

}  // namespace

// Needed so Failure can be a QTest data column through addColumn<Failure> and read back with
// QFETCH.
Q_DECLARE_METATYPE(Failure)

class ErrorBoxTest : public QObject {
    Q_OBJECT
private slots:
    void codepageConvertsBothWays_data();
    void codepageConvertsBothWays();
    void codepageKeepsEveryByte();
    void titleFollowsExecutableName_data();
    void titleFollowsExecutableName();
    void boxTextGetsPeriodByRule_data();
    void boxTextGetsPeriodByRule();
    void guardShowsFailureInBox_data();
    void guardShowsFailureInBox();
};

void ErrorBoxTest::codepageConvertsBothWays_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("Orla Fenwickham") << QStringLiteral("Orla Fenwickham");
    QTest::newRow("latin-1 half") << QByteArray("caf\xE9 na\xEFve") << QStringLiteral("caf\u00E9 na\u00EFve");
    QTest::newRow("euro and quotes") << QByteArray("\x80 \x93x\x94 \x85")
                                     << QStringLiteral("\u20AC \u201Cx\u201D \u2026");
    // Zero length in both directions: an empty byte string gives empty text, and empty text gives
    // an empty byte string.
    QTest::newRow("empty") << QByteArray() << QString();
}

void ErrorBoxTest::codepageConvertsBothWays() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // Built with an explicit length so every byte of the row is kept; QByteArray's size is signed,
    // hence the cast.
    const std::string raw(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    QCOMPARE(toQString(raw), text);
    // The same row is checked backwards, so for these rows the conversion must map each byte to
    // one character and back.
    QCOMPARE(fromQString(text), raw);
}

void ErrorBoxTest::codepageKeepsEveryByte() {
    std::string all;
    // All 256 byte values, 0 included: any byte whose character fromQString cannot turn back into
    // that same byte fails the round trip below.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    QCOMPARE(fromQString(toQString(all)), all);
    // Outside the code page: Greek, CJK and a character beyond the BMP, each one "?".
    QCOMPARE(fromQString(QStringLiteral("a\u03A9b\u4E2D") + QString::fromUcs4(U"\U0001F600") + "c"),
             std::string("a?b??c"));
}

void ErrorBoxTest::titleFollowsExecutableName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    // The first character keeps its case.
    QTest::newRow("ours") << "/opt/q/q_vox"
                          << "q_vox";
    // Only the first character keeps its case and the rest are lowered: "Q_VOX" gives "Q_vox",
    // "MyTest" gives "Mytest".
    QTest::newRow("capital first") << "/opt/q/Q_VOX"
                                   << "Q_vox";
    // Backslashes part the path as well as slashes: "C:\\APPS\\QUIZ.EXE" leaves "QUIZ.EXE", which
    // is cut to "QUIZ" and then becomes "Quiz".
    QTest::newRow("upper case, extension") << "C:\\APPS\\QUIZ.EXE"
                                           << "Quiz";
    // The first dot of the file name cuts, not the last: "vocab.test.exe" gives "vocab".
    QTest::newRow("first dot cuts") << "vocab.test.exe"
                                    << "vocab";
    // The dot in "a.b" belongs to a folder and is dropped with it, so nothing is cut from "Q_VOX".
    QTest::newRow("dot in a folder only") << "/a.b/Q_VOX"
                                          << "Q_vox";
    QTest::newRow("one letter") << "/bin/x"
                                << "x";
    QTest::newRow("renamed") << "/usr/local/bin/MyTest"
                             << "Mytest";
}

void ErrorBoxTest::titleFollowsExecutableName() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(applicationTitle(path), title);
}

void ErrorBoxTest::boxTextGetsPeriodByRule_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("text");
    // As the rows show, a period is added after a letter, digit, quote or slash, and not after a
    // period, dash, blank or closing parenthesis, nor to empty text.
    QTest::newRow("letter") << QByteArray("Cannot open file q_vox_res/english10k.txt")
                            << "Cannot open file q_vox_res/english10k.txt.";
    QTest::newRow("digit") << QByteArray("I/O error 1013") << "I/O error 1013.";
    QTest::newRow("quote") << QByteArray("'x' is not a valid integer value") << "'x' is not a valid integer value.";
    QTest::newRow("slash is above the period") << QByteArray("a/") << "a/.";
    QTest::newRow("period") << QByteArray("Done.") << "Done.";
    QTest::newRow("dash") << QByteArray("a -") << "a -";
    QTest::newRow("blank") << QByteArray("a ") << "a ";
    QTest::newRow("closing parenthesis") << QByteArray("(a)") << "(a)";
    QTest::newRow("empty") << QByteArray() << "";
    // The high byte goes through the code page before the check; as a letter it takes a period, so
    // "caf" plus 0xE9 ends in "é.".
    QTest::newRow("high byte") << QByteArray("caf\xE9") << "caf\u00E9.";
}

void ErrorBoxTest::boxTextGetsPeriodByRule() {
    QFETCH(QByteArray, message);
    QFETCH(QString, text);
    // A null QByteArray gives an empty std::string, which is how the "empty" row reaches
    // errorBoxText.
    QCOMPARE(errorBoxText(message.toStdString()), text);
}

void ErrorBoxTest::guardShowsFailureInBox_data() {
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("text");
    // Each row pairs what is thrown with the box text; the caller-bug row shows the exception's
    // message with the period rule applied.
    QTest::newRow("engine failure") << Failure::Engine << "File access denied.";
    QTest::newRow("caller bug") << Failure::CallerBug << "nextWord: only once.";
    // A thrown int is not derived from std::exception, yet the guard still catches it and shows
    // this fixed text.
    QTest::newRow("anything else") << Failure::Other << "Unknown failure.";
}

void ErrorBoxTest::guardShowsFailureInBox() {
    QFETCH(Failure, failure);
    QFETCH(QString, text);
    // Records each box the guard shows while it lives; count, text, title, icon and button count
    // are read back through seen().
    testing::BoxCatcher catcher;
    bool after = false;
    guarded(nullptr, [&] {
        switch (failure) {
        case Failure::Engine: throw EInOutError(5);
        case Failure::CallerBug: throw ProgrammingError("nextWord: only once");
        case Failure::Other: throw 42;
        }
        // Reached only when no case throws; the switch covers every Failure value, so after stays
        // false.
        after = true;
    });
    // The throw ends the step; guarded does not run the rest of the lambda.
    QVERIFY(!after);
    QCOMPARE(catcher.seen().count, 1);
    QCOMPARE(catcher.seen().text, text);
    // The title comes from this test program's own name through applicationTitle, whose first
    // character keeps its lower case.
    QCOMPARE(catcher.seen().title, QStringLiteral("error_box_test"));
    QCOMPARE(catcher.seen().icon, QMessageBox::Critical);
    QCOMPARE(catcher.seen().buttonCount, 1);

    // A step that succeeds shows nothing.
    guarded(nullptr, [&] { after = true; });
    QVERIFY(after);
    // The count stays at 1: a step that returns normally adds no box.
    QCOMPARE(catcher.seen().count, 1);
}

// QTEST_MAIN creates the application object that the box and the catcher need, then runs each
// private slot in turn.
QTEST_MAIN(ErrorBoxTest)
#include "error_box_test.moc"
