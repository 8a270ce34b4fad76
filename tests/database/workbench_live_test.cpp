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

    // A result with the item rows of its test (form `code`, finished at `time`), or with none.
    static void store(const std::string& url, const std::string& token, const std::string& identity,
                      const char* time = nullptr, int code = 0) {
        const LevelCounts counts{1, 18, 15, 10, 6, 2};
        std::string rows;
        if (time) {
            LevelCounts left = counts;
            for (int p = 1; p <= 120; ++p) {
                const auto level = static_cast<std::size_t>(p % 6);
                rows += std::string(time) + "," + identity + "," + std::to_string(code) + ",English 10K," +
                        std::to_string(p) + "," + std::to_string((p - 1) / 6 + 1) + ",w" + std::to_string(p) + "," +
                        std::to_string(level) + "," + (left[level]-- > 0 ? "yes" : "no") + ",700.0\r\n";
            }
        }
        database::Connection db(url);
        db.transaction([&](database::Connection& tx) {
            database::storeResult(tx, token, std::chrono::system_clock::now(),
                                  recordForCounts(identity, "English 10K", counts) + "\r\n", rows);
        });
    }
    static QStringList column(MainWindow& w, Column c) {
        QStringList values;
        for (int r = 0; r < w.model().rowCount(); ++r)
            values << w.model().index(r, static_cast<int>(c)).data().toString();
        return values;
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
        store(url, "a", "Orla Fenwickham", "2026-12-01T08:30:00Z", 17);
        store(url, "b", "Ben Berg");

        MainWindow w;
        QSignalSpy loaded(&w, &MainWindow::loaded);
        w.openFiles({QString::fromStdString(url)});
        QVERIFY(loaded.wait(10000));
        QCOMPARE(w.model().rowCount(), 2);
        QVERIFY(w.windowTitle().contains(QStringLiteral("postgresql://")));

        // The dates and forms come from the item rows stored with each result, as read and as followed.
        QCOMPARE(column(w, Column::Code), (QStringList{"17", ""}));
        store(url, "c", "Dara Doyle", "2026-12-01T08:41:00Z", 4);
        QTRY_COMPARE_WITH_TIMEOUT(w.model().rowCount(), 3, 1000);
        QCOMPARE(column(w, Column::Finished), (QStringList{"2026-12-01T08:30:00Z", "", "2026-12-01T08:41:00Z"}));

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
