// The workbench opened on a postgresql:// URL: the class as stored, and
// results stored later shown within a second, also after the database was
// away for a while.
#include <QSignalSpy>
#include <QtTest>
#include <chrono>
#include <memory>

#include "database/connection.h"
#include "database/results_table.h"
#include "database/schema.h"
#include "engine/scoring.h"
#include "tests/support/pg_cluster.h"
#include "workbench/main_window.h"
#include "workbench/results_model.h"

using namespace qvox;
using namespace qvox::workbench;

class WorkbenchLiveTest : public QObject {
    Q_OBJECT

    static void store(const std::string& url, const std::string& token, const std::string& identity) {
        database::Connection db(url);
        db.transaction([&](database::Connection& tx) {
            database::storeResult(tx, token, std::chrono::system_clock::now(),
                                  recordForCounts(identity, "English 10K", {1, 18, 15, 10, 6, 2}) + "\r\n", "");
        });
    }

private slots:
    void showsTheClassAndFollowsNewResults() {
        QStandardPaths::setTestModeEnabled(true);
        testing::PgCluster cluster;
        const std::string url = cluster.url();
        {
            database::Connection db(url);
            database::migrate(db);
        }
        store(url, "a", "Orla Fenwickham");
        store(url, "b", "Ben Berg");

        MainWindow w;
        QSignalSpy loaded(&w, &MainWindow::loaded);
        w.openFiles({QString::fromStdString(url)});
        QVERIFY(loaded.wait(10000));
        QCOMPARE(w.model().rowCount(), 2);
        QVERIFY(w.windowTitle().contains(QStringLiteral("postgresql://")));

        store(url, "c", "Dara Doyle");
        QTRY_COMPARE_WITH_TIMEOUT(w.model().rowCount(), 3, 1000);

        // Away and back: the view reconnects and goes on from where it was.
        cluster.stop();
        QTest::qWait(700);
        cluster.start();
        store(url, "d", "Ivo Ito");
        QTRY_COMPARE_WITH_TIMEOUT(w.model().rowCount(), 4, 3000);
    }
};

QTEST_MAIN(WorkbenchLiveTest)
#include "workbench_live_test.moc"
