// Following a file that grows: only the new bytes are handed on; truncation,
// an edit in place and replacement ask for a fresh read.
#include <sys/stat.h>

#include <QtTest>
#include <cstdio>

#include "support.h"
#include "workbench/live_file.h"

using namespace qvox::workbench;
using qvox::testing::WorkDir;

namespace {

// Records what the three callbacks delivered: every handed-on byte run joined in arrival order,
// and how many times a reset and a gone were reported.
struct Seen {
    QByteArray bytes;
    int resets = 0;
    int gone = 0;
};

// The callbacks go in the order bytes, reset, gone, and each lambda captures seen by reference, so
// the Seen must outlive the LiveFile built from them.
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
        // Offset 7 is the length of "first\r\n", so the first line counts as already read and only
        // what follows it may be handed on.
        live.follow(identityOf(QStringLiteral("f.txt")), 7);
        qvox::testing::appendFile("f.txt", "second\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(seen.bytes, QByteArray("second\r\n"), 1000);
        // Two appends that split one record: the follower must join the pieces without losing or
        // repeating bytes.
        qvox::testing::appendFile("f.txt", "thi");
        qvox::testing::appendFile("f.txt", "rd\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(seen.bytes, QByteArray("second\r\nthird\r\n"), 1000);
        // 22 is 7 bytes of "first\r\n" plus 8 of "second\r\n" plus 7 of "third\r\n": the offset
        // moves past every byte handed on.
        QCOMPARE(live.offset(), 22);
        QCOMPARE(seen.resets, 0);
    }

    void bytesThatArrivedBeforeFollowingAreNotMissed() {
        WorkDir dir;
        qvox::testing::writeFile("f.txt", "read\r\nlate\r\n");
        Seen seen;
        LiveFile live("f.txt", recorder(seen));
        // Offset 6 covers "read\r\n", and follow itself hands on the bytes already past it: the
        // check comes straight after, with no wait.
        live.follow(identityOf(QStringLiteral("f.txt")), 6);
        QCOMPARE(seen.bytes, QByteArray("late\r\n"));
    }

    void truncationEditInPlaceAndReplacementAskForAFreshRead_data() {
        QTest::addColumn<int>("kind");
        // Each row picks one change made after following starts; every one of them must end in a
        // reset rather than an append.
        QTest::newRow("truncated") << 0;
        QTest::newRow("rewritten, same size") << 1;
        QTest::newRow("replaced by rename") << 2;
        QTest::newRow("rewritten from the start, longer") << 3;
    }
    void truncationEditInPlaceAndReplacementAskForAFreshRead() {
        QFETCH(int, kind);
        WorkDir dir;
        qvox::testing::writeFile("f.txt", "one\r\ntwo\r\n");
        Seen seen;
        LiveFile live("f.txt", recorder(seen));
        ContentSample read;
        read.add("one\r\ntwo\r\n");
        // Besides the offset of 10 bytes, the follower gets a sample of what was read, so that a
        // change that keeps or grows the size can be told apart from an append.
        live.follow(identityOf(QStringLiteral("f.txt")), 10, read);
        QTest::qWait(20);  // a later modification time for the edit in place
        if (kind == 0) {
            // Resizing to 5 bytes leaves the file shorter than the 10 already read.
            QVERIFY(QFile::resize("f.txt", 5));
        } else if (kind == 1) {
            QFile f("f.txt");
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Overwrites the first three bytes in place, so the size stays 10 and only the content
            // and modification time differ.
            f.write("ONE");
        } else if (kind == 3) {
            // Ten new records over the two: the file grows as if appended to.
            qvox::testing::writeFile("f.txt", QByteArray("new\r\n").repeated(10));
        } else {
            // The replacement is 17 bytes, longer than the 10 read, so by size alone it would look
            // like an append.
            qvox::testing::writeFile("g.txt", "one\r\ntwo\r\nthree\r\n");
            QVERIFY(QFile::remove("f.txt"));
            QVERIFY(QFile::rename("g.txt", "f.txt"));
        }
        // Exactly one reset, and none of the new content handed on as appended bytes.
        QTRY_COMPARE_WITH_TIMEOUT(seen.resets, 1, 1000);
        QCOMPARE(seen.bytes, QByteArray());
    }

    void aSampleHoldsTheFirstAndLastBytesRead() {
        ContentSample sample;
        // One add longer than the sample on its own, so it fills the head and pushes earlier bytes
        // out of the tail.
        const std::string big(ContentSample::kBytes + 10, 'x');
        sample.add("ab");
        sample.add(big);
        sample.add("cd");
        // The head keeps the first kBytes bytes ever added: "ab", then the start of big.
        QVERIFY(sample.head == "ab" + big.substr(0, ContentSample::kBytes - 2));
        // big is kBytes + 10 long, so its last kBytes - 2 bytes begin at index 12; with "cd" they
        // make the last kBytes bytes added.
        QVERIFY(sample.tail == big.substr(12) + "cd");
    }

    // A FIFO put in the file's place would block an open until a writer came;
    // it counts as the file gone, and the follower goes on looking.
    void aFifoInTheFilesPlaceIsGoneNotWaitedOn() {
        WorkDir dir;
        qvox::testing::writeFile("f.txt", "one\r\n");
        Seen seen;
        LiveFile live("f.txt", recorder(seen));
        // A 20 ms interval lets the 100 ms wait below cover several polls.
        live.setPollInterval(20);
        live.follow(identityOf(QStringLiteral("f.txt")), 5);
        // The FIFO is made under another name and renamed over the file, so the path is never
        // missing in between.
        QCOMPARE(::mkfifo("f.tmp", 0600), 0);
        QCOMPARE(::rename("f.tmp", "f.txt"), 0);
        // One check run at once, so the gone is counted before the comparisons below.
        live.check();
        QCOMPARE(seen.gone, 1);
        QCOMPARE(seen.resets, 0);
        QTest::qWait(100);  // the poll looks again and again without blocking
        // Still one after repeated polls: gone is reported once, and none of the polls blocked
        // opening the FIFO.
        QCOMPARE(seen.gone, 1);
    }

    void aRemovedFileIsReportedOnce() {
        WorkDir dir;
        qvox::testing::writeFile("f.txt", "one\r\n");
        Seen seen;
        LiveFile live("f.txt", recorder(seen));
        live.setPollInterval(20);
        live.follow(identityOf(QStringLiteral("f.txt")), 5);
        QVERIFY(QFile::remove("f.txt"));
        // Removal is reported as gone, not as a truncation or reset.
        QTRY_COMPARE_WITH_TIMEOUT(seen.gone, 1, 1000);
        QTest::qWait(100);
        // Later polls that still find no file report nothing more.
        QCOMPARE(seen.gone, 1);
        QCOMPARE(seen.resets, 0);
    }
};

QTEST_MAIN(LiveFileTest)
#include "live_file_test.moc"
