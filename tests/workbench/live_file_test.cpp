// Following a file that grows: only the new bytes are handed on; truncation,
// an edit in place and replacement ask for a fresh read.
#include <QtTest>

#include "support.h"
#include "workbench/live_file.h"

using namespace qvox::workbench;
using qvox::testing::WorkDir;

namespace {

struct Seen {
    QByteArray bytes;
    int resets = 0;
    int gone = 0;
};

LiveFile::Callbacks recorder(Seen& seen) {
    return {[&seen](const QByteArray& b) { seen.bytes += b; }, [&seen] { ++seen.resets; }, [&seen] { ++seen.gone; }};
}

}  // namespace

class LiveFileTest : public QObject {
    Q_OBJECT

private slots:
    void handsOnOnlyWhatWasAppended() {
        WorkDir dir;
        qvox::testing::writeFile("f.txt", "first\r\n");
        Seen seen;
        LiveFile live("f.txt", recorder(seen));
        live.follow(identityOf(QStringLiteral("f.txt")), 7);
        qvox::testing::appendFile("f.txt", "second\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(seen.bytes, QByteArray("second\r\n"), 1000);
        qvox::testing::appendFile("f.txt", "thi");
        qvox::testing::appendFile("f.txt", "rd\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(seen.bytes, QByteArray("second\r\nthird\r\n"), 1000);
        QCOMPARE(live.offset(), 22);
        QCOMPARE(seen.resets, 0);
    }

    void bytesThatArrivedBeforeFollowingAreNotMissed() {
        WorkDir dir;
        qvox::testing::writeFile("f.txt", "read\r\nlate\r\n");
        Seen seen;
        LiveFile live("f.txt", recorder(seen));
        live.follow(identityOf(QStringLiteral("f.txt")), 6);
        QCOMPARE(seen.bytes, QByteArray("late\r\n"));
    }

    void truncationEditInPlaceAndReplacementAskForAFreshRead_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("truncated") << 0;
        QTest::newRow("rewritten, same size") << 1;
        QTest::newRow("replaced by rename") << 2;
    }
    void truncationEditInPlaceAndReplacementAskForAFreshRead() {
        QFETCH(int, kind);
        WorkDir dir;
        qvox::testing::writeFile("f.txt", "one\r\ntwo\r\n");
        Seen seen;
        LiveFile live("f.txt", recorder(seen));
        live.follow(identityOf(QStringLiteral("f.txt")), 10);
        QTest::qWait(20);  // a later modification time for the edit in place
        if (kind == 0) {
            QVERIFY(QFile::resize("f.txt", 5));
        } else if (kind == 1) {
            QFile f("f.txt");
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.write("ONE");
        } else {
            qvox::testing::writeFile("g.txt", "one\r\ntwo\r\nthree\r\n");
            QVERIFY(QFile::remove("f.txt"));
            QVERIFY(QFile::rename("g.txt", "f.txt"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(seen.resets, 1, 1000);
        QCOMPARE(seen.bytes, QByteArray());
    }

    void aRemovedFileIsReportedOnce() {
        WorkDir dir;
        qvox::testing::writeFile("f.txt", "one\r\n");
        Seen seen;
        LiveFile live("f.txt", recorder(seen));
        live.setPollInterval(20);
        live.follow(identityOf(QStringLiteral("f.txt")), 5);
        QVERIFY(QFile::remove("f.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(seen.gone, 1, 1000);
        QTest::qWait(100);
        QCOMPARE(seen.gone, 1);
        QCOMPARE(seen.resets, 0);
    }
};

QTEST_MAIN(LiveFileTest)
#include "live_file_test.moc"
