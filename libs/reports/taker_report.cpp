/*
 * Builds taker reports: one page per selected record, each holding the taker's identity, where the
 * record came from, a sentence for the learner, a profile chart, a counts table, a scores table
 * and the flags. takerPage works out every text and table up front, and the pages go into a shared
 * vector that the paint callback captures. paintTaker then only lays them out with PageWriter,
 * sizing the chart to what the text below it needs. The two takerReports overloads differ only in
 * where each record's class statistics and file name come from: one set of statistics for all
 * records, or the class part whose file matches the record's file.
 */
#include "reports/taker_report.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <memory>

#include "engine/codepage.h"
#include "engine/version.h"
#include "results/learner_sentence.h"
#include "results/number_text.h"
#include "reports/learner_texts.h"
#include "reports/charts/bar_chart.h"
#include "reports/score_texts.h"
#include "reports/page_writer.h"
#include "reports/profile_chart.h"

namespace qvox::reports {

namespace {

// ISO 8601 throughout: a localized date inside English text reads oddly,
// and a class abroad reads the same digits.
QString today() {
    return QDate::currentDate().toString(Qt::ISODate);
}

// 2550 as "2,550": the sentence is English.
QString grouped(std::int64_t n) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qlonglong>(n));
}

QString footerLeft() {
    // The footer names the program version and the day the report was made, not the day of the
    // test.
    return QObject::tr("q_vox_results %1 · %2").arg(QString::fromLatin1(qvox::kVersion), today());
}

void chart(PageWriter& w, double height, const charts::BarChartData& data) {
    w.block(height, [&](QPainter& p, const QRectF& box) {
        // The chart fonts are 10 points in device units, so the chart text keeps its size on any
        // resolution.
        charts::paintBarChart(p, box, data, charts::ChartFonts(10 * w.point(), charts::pageFontFamily()));
    });
}

// A page's content as finished text and chart data, so painting needs neither the store nor the
// statistics.
struct TakerPage {
    QString identity;
    QString source;
    QString sentence;
    std::vector<QStringList> scores;
    std::vector<QStringList> counts;
    QStringList flags;
    charts::BarChartData profile;
};

// fileName: how the page names the taker's file (with several classes, the class's name).
TakerPage takerPage(const results::RecordStore& store, const results::ClassStats& stats, std::size_t r, const QString& fileName) {
    TakerPage t;
    const results::StoredRecord& rec = store[r];
    const Scores s = store.scores(r);
    t.identity = displayIdentity(store, r);
    const QString list = QString::fromStdString(codepage::toUtf8(store.label(r)));
    const QString where = QObject::tr("%1, line %2").arg(fileName).arg(rec.line);
    // A negative code means the item log had no entry for this test. A negative finish time means
    // the date is unknown; otherwise it is shown in UTC as year-month-day and hours:minutes.
    if (rec.code >= 0) {
        const QString when = rec.finished >= 0
                                 ? QDateTime::fromSecsSinceEpoch(rec.finished, Qt::UTC)
                                       .toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"))
                                 : QObject::tr("date unknown");
        t.source = QObject::tr("Test of %1 · form %2 · word list %3 · %4").arg(when).arg(rec.code).arg(list, where);
    } else {
        t.source = QObject::tr("Date and form not known (the item log does not hold this test) · word list %1 · %2")
                       .arg(list, where);
    }
    // Level 0 counts the pseudo-words answered yes, which the sentence reports as made-up words.
    t.sentence = learnerSentenceText(rec.raw, rec.adjusted, store.counts(r)[0]);
    t.profile = profileChart(store, stats, {r});
    // The title is dropped because the page's heading already names the taker.
    t.profile.title.clear();
    t.scores = {{QObject::tr("Score"), QObject::tr("Value"), QObject::tr("What it is")}};
    for (const results::ScoreInfo& info : results::scoreTable()) {
        // The counts table below gives the yes answers already.
        if (info.score == results::Score::Hits || info.score == results::Score::FalseAlarms) continue;
        const ScoreHeading column = scoreHeading(info.score);
        t.scores.push_back({info.stored ? QObject::tr("%1 (stored)").arg(column.name) : column.name,
                            scoreCellText(info, s, rec.raw, rec.adjusted, QObject::tr("undefined")),
                            column.tooltip});
    }
    const LevelCounts c = store.counts(r);
    const LevelCounts a = adjustedCounts(c);
    t.counts = {{QObject::tr("Yes answers")}, {QObject::tr("as answered")}, {QObject::tr("adjusted")}};
    for (int level = 1; level < kLevels; ++level) t.counts[0] << bandName(level);
    t.counts[0] << QObject::tr("Pseudo");
    // The values go in band order with pseudo last, to line up with the header row. The adjusted
    // row leaves the pseudo cell empty, since adjusted counts have no value there.
    for (const int level : {1, 2, 3, 4, 5, 0}) {
        t.counts[1] << QString::number(c[static_cast<std::size_t>(level)]);
        t.counts[2] << (level == 0 ? QStringLiteral("") : QString::number(a[static_cast<std::size_t>(level)]));
    }
    t.flags = flagExplanations(store.flags(r));
    return t;
}

void paintTaker(QPainter& p, const QRectF& page, double point, const TakerPage& t, int index, int pages) {
    PageWriter w(p, page, point);
    w.paragraph(QObject::tr("Vocabulary test · taker report"), 10, false, QColor(90, 90, 90));
    // A name of many words would take half the page at the usual size.
    w.heading(t.identity, t.identity.size() > 60 ? 14 : 20);
    w.paragraph(t.source, 10);
    w.space(4);
    w.paragraph(t.sentence, 12);
    w.space(2);
    // The shares of each table add up to 1 (0.28 + 6 × 0.12, and 0.17 + 0.10 + 0.73), as
    // PageWriter::table requires.
    const std::vector<double> countWidths{0.28, 0.12, 0.12, 0.12, 0.12, 0.12, 0.12};
    const std::vector<bool> countRight{false, true, true, true, true, true, true};
    const std::vector<double> scoreWidths{0.17, 0.1, 0.73};
    const std::vector<bool> scoreRight{false, true, false};
    QStringList flags;
    if (t.flags.isEmpty()) flags << QObject::tr("None: nothing in this record calls for a second look.");
    for (const QString& f : t.flags) flags << QStringLiteral("• ") + f;
    // The chart takes what the text below it leaves: every flag a record
    // can carry stays above the footer.
    double below = w.tableHeight(t.counts, countWidths, countRight) + w.tableHeight(t.scores, scoreWidths, scoreRight, 9) +
                   w.paragraphHeight(QObject::tr("Flags"), 11, true) + 2 * w.footerHeight() + 6;
    for (const QString& f : flags) below += w.paragraphHeight(f, 10);
    // The chart gets the rest of the page within 140 to 270 points. With 600 left and 380 needed
    // it is 220; with only 250 needed it stops at 270.
    chart(w, std::clamp(w.remaining() - below, 140.0, 270.0), t.profile);
    w.table(t.counts, countWidths, countRight);
    w.table(t.scores, scoreWidths, scoreRight, 9);
    w.paragraph(QObject::tr("Flags"), 11, true);
    for (const QString& f : flags) w.paragraph(f, 10);
    w.footer(footerLeft(), QObject::tr("page %1 of %2").arg(index + 1).arg(pages));
}

PagedDocument takerDocument(const std::shared_ptr<std::vector<TakerPage>>& pages) {
    const std::size_t records = pages->size();
    PagedDocument doc;
    // With no records the title still works ("Reports for 0 takers") and front() is never reached;
    // the document then has no pages.
    doc.title = records == 1 ? QObject::tr("Report for %1").arg(pages->front().identity)
                             : QObject::tr("Reports for %1 takers").arg(records);
    doc.pages = static_cast<int>(pages->size());
    doc.paint = [pages](QPainter& p, const QRectF& page, int index, double point) {
        // The page index given by the printer selects the TakerPage, so index must be below
        // pages->size().
        paintTaker(p, page, point, (*pages)[static_cast<std::size_t>(index)], index, static_cast<int>(pages->size()));
    };
    return doc;
}

}  // namespace

QString learnerSentenceText(std::int32_t raw, std::int32_t adjusted, std::int32_t madeUp) {
    QStringList parts;
    // Each key from results::learnerSentence is looked up in kLearnerTexts, and keys without a
    // text are skipped. Raw and adjusted scores are written with thousands commas; the made-up
    // count is written plain.
    for (const std::string_view key : results::learnerSentence(adjusted, madeUp)) {
        const auto* found = std::find_if(std::begin(kLearnerTexts), std::end(kLearnerTexts),
                                         [&](const auto& text) { return text.first == key; });
        if (found == std::end(kLearnerTexts)) continue;
        parts << QString::fromUtf8(found->second.data(), static_cast<qsizetype>(found->second.size()))
                     .replace(QStringLiteral("{raw}"), grouped(raw))
                     .replace(QStringLiteral("{adjusted}"), grouped(adjusted))
                     .replace(QStringLiteral("{made_up}"), QString::number(madeUp));
    }
    return parts.join(QLatin1Char(' '));
}

PagedDocument takerReports(const results::RecordStore& store, const results::ClassStats& stats, const std::vector<std::size_t>& records) {
    auto pages = std::make_shared<std::vector<TakerPage>>();
    for (const std::size_t r : records)
        pages->push_back(takerPage(store, stats, r, QFileInfo(QString::fromStdString(store.file(r))).fileName()));
    return takerDocument(pages);
}

PagedDocument takerReports(const results::RecordStore& store, const std::vector<ClassPart>& classes,
                           const std::vector<std::size_t>& records) {
    auto pages = std::make_shared<std::vector<TakerPage>>();
    for (const std::size_t r : records) {
        const auto part = std::find_if(classes.begin(), classes.end(),
                                       [&](const ClassPart& c) { return c.file == store[r].file; });
        // A record whose file matches no class part gets no page, so the document can have fewer
        // pages than records were selected.
        if (part == classes.end()) continue;
        pages->push_back(takerPage(store, *part->stats, r, part->name));
    }
    return takerDocument(pages);
}

}  // namespace qvox::reports
