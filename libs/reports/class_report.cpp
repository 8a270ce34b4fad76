/*
 * Turns a record store and its class statistics into a paged report: one section per class, then a
 * single glossary page. classPages gathers everything a section shows into a ClassPages snapshot,
 * so painting never reads the store again. That snapshot holds texts, chart data, table rows,
 * reliability rows from the item logs and the roster's page breaks. document then numbers the
 * pages: each section's summary page, its reliability pages and its roster pages. It returns a
 * paint function that maps a page index to a section and to a page within it. The roster's page
 * breaks depend on each row's measured height, so they are computed only after its rows are
 * filled.
 */
#include "reports/class_report.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QPageLayout>
#include <algorithm>
#include <memory>

#include "engine/version.h"
#include "results/item_statistics.h"
#include "results/log_reliability.h"
#include "results/number_text.h"
#include "results/score_glossary.h"
#include "reports/charts/bar_chart.h"
#include "reports/charts/histogram.h"
#include "reports/class_histogram.h"
#include "reports/score_texts.h"
#include "reports/page_writer.h"
#include "reports/profile_chart.h"

namespace qvox::reports {

namespace {

// Caps each roster page at 40 rows, even where rows are short enough for more to fit by height.
constexpr std::size_t kRowsPerPage = 40;
// Forms on a page of the scores' reliability: two tables of them fit.
constexpr std::size_t kFormsPerPage = 18;

// Everything one class's section shows, built once by classPages and only read while painting.
// scores and flags hold their header as their first row; roster does not.
struct ClassPages {
    QString title;
    QString sources;
    QString leftOut;
    // The class's record count from its statistics, shown as "1 record" or "N records" before the
    // sources.
    std::int64_t records = 0;
    charts::HistogramData histogram;
    charts::BarChartData profile;
    std::vector<QStringList> scores;
    std::vector<QStringList> flags;
    // The reliability of the scores per form with enough complete tests
    // (without the header), and what the page says about the rest.
    std::vector<QStringList> spearmanBrown, halvesR;
    QString reliabilitySource, fewTests;
    bool reliability = false;  // an item log was read: the section has its pages
    std::vector<QStringList> roster;  // without its header
    std::vector<std::size_t> rosterStarts;  // the first roster row of each of its pages
    std::size_t rosterOf = 0;         // records in the table
    QString section;  // the class named on its roster pages, when the report has several
};

// The day the page is painted, not the data's day, in local time; every footer carries it.
QString isoToday() {
    return QDate::currentDate().toString(Qt::ISODate);
}

// A header row, then one row per entry of the score table, each statistic rounded to that score's
// own number of decimals.
std::vector<QStringList> scoreRows(const results::ClassStats& stats) {
    std::vector<QStringList> rows{{QObject::tr("Score"), QObject::tr("n"), QObject::tr("Mean"), QObject::tr("SD"),
                                   QObject::tr("Median"), QObject::tr("Min"), QObject::tr("Max")}};
    for (const results::ScoreInfo& info : results::scoreTable()) {
        const results::Distribution& d = stats.summary().distribution(info.score);
        const int decimals = results::statisticDecimals(info);
        rows.push_back({scoreHeading(info.score).name, QString::number(d.count()),
                        numberText(d.mean(), decimals), numberText(d.sd(), decimals), numberText(d.median(), decimals),
                        numberText(d.min(), decimals), numberText(d.max(), decimals)});
    }
    return rows;
}

// One page per page start; an empty roster has no starts and so no roster pages.
int rosterPages(const ClassPages& c) {
    return static_cast<int>(c.rosterStarts.size());
}

// Built once on first use and shared by the pagination and the painting, so both measure the same
// header.
const std::vector<QStringList>& rosterHeader() {
    static const std::vector<QStringList> header{{QObject::tr("Identity"), QObject::tr("Finished (UTC)"),
                                                  QObject::tr("Raw"), QObject::tr("Adjusted"), QObject::tr("h"),
                                                  QObject::tr("f"), QObject::tr("Flags")}};
    return header;
}
// Column shares of the page width, summing to 1; the two counts, the two scores right of them and
// nothing else are right-aligned.
const std::vector<double> kRosterWidths{0.25, 0.17, 0.08, 0.1, 0.08, 0.08, 0.24};
const std::vector<bool> kRosterRight{false, false, true, true, true, true, false};

// Where the roster's pages begin: at most kRowsPerPage rows each, and fewer
// where long names or several flags wrap, so that no row runs past the
// page's foot.
std::vector<std::size_t> rosterStarts(const std::vector<QStringList>& roster) {
    // The header is measured with the rows, so that its bold height counts against each page's
    // room.
    std::vector<QStringList> rows = rosterHeader();
    rows.insert(rows.end(), roster.begin(), roster.end());
    // The default document's margins give the same A4 printable area the report is painted on,
    // here in points.
    const QRectF area = documentPageLayout(PagedDocument{}).paintRect(QPageLayout::Point);
    const std::vector<double> heights = tableRowHeights(rows, kRosterWidths, kRosterRight, 9, area.width());
    // The heading, the class's name, the note under the last rows and the footer.
    const double room = area.height() - 90 - heights[0];
    std::vector<std::size_t> starts;
    // Starting full forces a new page at the first row, so starts[0] is 0 for any non-empty
    // roster.
    double used = room;
    for (std::size_t i = 0; i < roster.size(); ++i) {
        const std::size_t onPage = starts.empty() ? 0 : i - starts.back();
        // A row taller than the whole room still gets a page of its own, since used is reset to 0
        // before that row is added. Example: with rows of 15 points and a room of 700, 46 rows
        // would fit by height, but the cap of 40 starts pages at rows 0, 40 and 80.
        if (used + heights[i + 1] > room || onPage == kRowsPerPage) {
            starts.push_back(i);
            used = 0;
        }
        used += heights[i + 1];
    }
    return starts;
}

// No pages without an item log. Otherwise there is one page per 18 forms, rounded up, and at least
// one, so the source and the note on forms without figures still appear. Example: 19 forms give 2
// pages; 0 forms give 1.
int reliabilityPages(const ClassPages& c) {
    if (!c.reliability) return 0;
    return std::max(1, static_cast<int>((c.spearmanBrown.size() + kFormsPerPage - 1) / kFormsPerPage));
}

// Summary page, reliability pages and roster pages, in this order, matching the index ranges
// paintClassPage tests.
int sectionPages(const ClassPages& c) {
    return 1 + reliabilityPages(c) + rosterPages(c);
}

// An undefined figure prints as a dash rather than as an empty cell.
QString fixed(const std::optional<double>& value, int decimals) {
    return value ? QString::fromStdString(results::fixedText(*value, decimals)) : QStringLiteral("–");
}

// One row per form: a split half's figure for each score (with its n where
// a score undefined on a half left tests out), then the two partial KR-20s.
QStringList formRow(const results::FormFigures& form, bool spearmanBrown) {
    // The form's code, its word list and its number of complete tests.
    QStringList row{QString::number(form.code), QString::fromStdString(form.wordList), QString::number(form.takers)};
    for (const results::SplitHalf& half : form.splitHalf) {
        QString cell = fixed(spearmanBrown ? half.spearmanBrown : half.r, 2);
        // Example: a form with 30 tests, where a score was undefined on a half for 2 of them,
        // gives a cell such as "0.85 (28)".
        if (half.n != form.takers) cell += QStringLiteral(" (%1)").arg(half.n);
        row << cell;
    }
    // The r table leaves both KR-20 cells empty, so its rows keep the Spearman–Brown rows' column
    // count.
    if (spearmanBrown) row << fixed(form.realWords.kr20, 2) << fixed(form.pseudoWords.kr20, 2);
    else row << QString() << QString();
    return row;
}

void paintReliabilityPage(PageWriter& w, const ClassPages& c, int page) {
    // page counts from 0 within the reliability pages only.
    w.heading(page == 0 ? QObject::tr("Reliability of the reported scores")
                        : QObject::tr("Reliability of the reported scores (continued)"),
              14);
    if (!c.section.isEmpty()) w.paragraph(c.section, 9, false, QColor(90, 90, 90));
    // The method's explanation is given once, on the first reliability page.
    if (page == 0) {
        w.paragraph(c.reliabilitySource, 9);
        w.paragraph(QObject::tr("Split half: each complete test is scored on its odd sets (1, 3, … 19) and on its "
                                "even sets, each half 50 real words and 10 pseudo-words; r is the correlation of the "
                                "two halves' scores over the form's complete tests, and the Spearman–Brown estimate "
                                "2r / (1 + r) the reliability of the whole test's score. A score undefined on a half "
                                "leaves that test out of its figure: its n follows in brackets. KR-20 is that of the "
                                "real words alone and of the pseudo-words alone, each item right or wrong."),
                    8.5);
    }
    // Both tables show the same slice of forms, since addReliability pushes into spearmanBrown and
    // halvesR together. Example: with 19 forms, page 1 has first 18 and end 19, so it shows only
    // the last form.
    const std::size_t first = static_cast<std::size_t>(page) * kFormsPerPage;
    const std::size_t end = std::min(c.spearmanBrown.size(), first + kFormsPerPage);
    const QStringList header{QObject::tr("Form"),
                             QObject::tr("Word list"),
                             QObject::tr("Tests"),
                             scoreHeading(results::Score::H).name,
                             scoreHeading(results::Score::HMinusF).name,
                             scoreHeading(results::Score::Cfg).name,
                             scoreHeading(results::Score::DeltaM).name,
                             scoreHeading(results::Score::Isdt).name,
                             scoreHeading(results::Score::CorrectAv).name,
                             QObject::tr("KR-20 words"),
                             QObject::tr("KR-20 pseudo")};
    const std::vector<double> widths{0.06, 0.13, 0.06, 0.085, 0.085, 0.085, 0.085, 0.085, 0.085, 0.0875, 0.0875};
    const std::vector<bool> right{true, false, true, true, true, true, true, true, true, true, true};
    // When no form has figures, the one page shows only its heading, the source and the note.
    if (first < end) {
        w.paragraph(QObject::tr("Spearman–Brown estimate of the whole test's reliability"), 10, true);
        std::vector<QStringList> rows{header};
        rows.insert(rows.end(), c.spearmanBrown.begin() + static_cast<std::ptrdiff_t>(first),
                    c.spearmanBrown.begin() + static_cast<std::ptrdiff_t>(end));
        w.table(rows, widths, right, 8.5);
        w.space(6);
        w.paragraph(QObject::tr("Correlation r of the odd and the even sets' scores"), 10, true);
        // The same columns as above, so that a form's two figures stand one
        // above the other; r has no KR-20 of its own.
        QStringList rHeader = header;
        // Columns 9 and 10 are the two KR-20 headings.
        rHeader[9] = rHeader[10] = QString();
        rows.assign({rHeader});
        rows.insert(rows.end(), c.halvesR.begin() + static_cast<std::ptrdiff_t>(first),
                    c.halvesR.begin() + static_cast<std::ptrdiff_t>(end));
        w.table(rows, widths, right, 8.5);
    }
    // The note on forms without figures comes once, after the tables of the last reliability page.
    if (static_cast<int>(page) + 1 == reliabilityPages(c) && !c.fewTests.isEmpty()) {
        w.space(6);
        w.paragraph(c.fewTests, 9);
    }
}

// Page `index` of one class's section: its summary, the reliability of
// its scores, then its roster.
void paintClassPage(PageWriter& w, const ClassPages& c, int index) {
    // Chart text is set at 9 points, converted to device units.
    const charts::ChartFonts fonts(9 * w.point(), charts::pageFontFamily());
    // Index 0 is the summary; indices 1 to reliabilityPages are the reliability pages; the rest
    // are the roster pages.
    if (index == 0) {
        w.paragraph(QObject::tr("Vocabulary test · class report"), 10, false, QColor(90, 90, 90));
        w.heading(c.title, 18);
        w.paragraph(c.sources, 10);
        if (!c.leftOut.isEmpty()) w.paragraph(c.leftOut, 10, false, QColor(170, 40, 0));
        const std::vector<double> scoreWidths{0.22, 0.13, 0.13, 0.13, 0.13, 0.13, 0.13};
        const std::vector<bool> scoreRight{false, true, true, true, true, true, true};
        const std::vector<double> flagWidths{0.24, 0.1, 0.66};
        const std::vector<bool> flagRight{false, true, false};
        // The charts share what the tables below them leave (a long class
        // name or a list of the left-out takers takes some), so that every
        // score and flag stays above the footer.
        const double below = w.tableHeight(c.scores, scoreWidths, scoreRight, 9) +
                             w.tableHeight(c.flags, flagWidths, flagRight, 9) + 2 * w.footerHeight() + 12;
        // Example: with 600 points left and 250 needed below, the room is clamped to 350, giving
        // 140 points to the histogram and 210 to the profile. Together the charts never get less
        // than 270 points.
        const double chartRoom = std::clamp(w.remaining() - below, 270.0, 350.0);
        w.block(chartRoom * 0.4, [&](QPainter& q, const QRectF& box) { charts::paintHistogram(q, box, c.histogram, fonts); });
        w.block(chartRoom * 0.6, [&](QPainter& q, const QRectF& box) { charts::paintBarChart(q, box, c.profile, fonts); });
        w.table(c.scores, scoreWidths, scoreRight, 9);
        w.table(c.flags, flagWidths, flagRight, 9);
        return;
    }
    if (index <= reliabilityPages(c)) {
        paintReliabilityPage(w, c, index - 1);
        return;
    }
    // Turns the section's page index into a 1-based roster page number.
    index -= reliabilityPages(c);
    const std::size_t page = static_cast<std::size_t>(index - 1);
    const std::size_t first = c.rosterStarts[page];
    // The last roster page runs to the end of the listed rows.
    const std::size_t end = page + 1 < c.rosterStarts.size() ? c.rosterStarts[page + 1] : c.roster.size();
    w.heading(index == 1 ? QObject::tr("Takers") : QObject::tr("Takers (continued)"), 14);
    if (!c.section.isEmpty()) w.paragraph(c.section, 9, false, QColor(90, 90, 90));
    std::vector<QStringList> rows = rosterHeader();
    rows.insert(rows.end(), c.roster.begin() + static_cast<std::ptrdiff_t>(first),
                c.roster.begin() + static_cast<std::ptrdiff_t>(end));
    // The finish time keeps to one line ("2026-03-02 09:00"), so that it
    // reads at a glance.
    w.table(rows, kRosterWidths, kRosterRight, 9);
    // Shown only when the roster was cut at kMostRosterRows, and only under its last page, in the
    // room rosterStarts kept for it.
    if (c.rosterOf > c.roster.size() && index == rosterPages(c))
        w.paragraph(QObject::tr("The first %1 of %2 records are listed.").arg(c.roster.size()).arg(c.rosterOf), 9);
}

// For each glossary entry: its name in bold, then its meaning, its formula and, where given, when
// it is undefined, then its source in grey.
void paintGlossary(PageWriter& w) {
    w.heading(QObject::tr("What the scores mean"), 14);
    for (const results::ScoreExplanation& e : results::scoreGlossary()) {
        w.paragraph(typeset(e.name), 10, true);
        QString text = QString::fromStdString(e.meaning) + QLatin1Char(' ') +
                       QObject::tr("Formula: %1").arg(typeset(e.formula));
        if (!e.undefined.empty()) text += QLatin1Char(' ') + QObject::tr("Undefined %1").arg(typeset(e.undefined));
        w.paragraph(text, 8.5);
        w.paragraph(QString::fromStdString(e.source), 7.5, false, QColor(90, 90, 90));
    }
}

// The UTC calendar date of a time in seconds since the epoch, so the title's dates do not shift
// with the machine's time zone.
QString isoDate(std::int64_t t) {
    return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).date().toString(Qt::ISODate);
}

// One class's pages: `className` is what its title calls it.
// The reliability of the class's scores, from the item logs beside its
// files, over the same takers as its figures: flagged ones and retakes left
// out as they are there.
void addReliability(ClassPages& c, const std::vector<std::string>& files, const results::ClassStats& stats) {
    // Uses the same flag and attempt choices as the statistics, so the reliability covers the same
    // takers as the other figures.
    const results::LogReliability r =
        results::reliabilityBeside(files, {.leaveOutFlagged = stats.leavesOutFlagged(), .attempts = stats.attempts()});
    // Without any item log, reliability stays false and the section gets no reliability pages.
    if (r.logs.empty()) return;
    c.reliability = true;
    QStringList logs;
    // Only the logs' file names are shown, without their folders.
    for (const std::string& log : r.logs) logs << QFileInfo(QString::fromStdString(log)).fileName();
    std::int64_t fewForms = 0, fewTests = 0;
    for (const results::FormFigures& form : r.forms) {
        // A form with too few complete tests adds no rows; its count and its takers go into the
        // note instead. Every other form adds one row to each table, which keeps the two tables
        // aligned by index.
        if (!form.enough) {
            ++fewForms;
            fewTests += form.takers;
            continue;
        }
        c.spearmanBrown.push_back(formRow(form, true));
        c.halvesR.push_back(formRow(form, false));
    }
    QString source = QObject::tr("From the item log %1, per test form (a code with its word list), over the tests "
                                 "that answered all 120 items once")
                         .arg(logs.join(QStringLiteral(", ")));
    if (stats.leavesOutFlagged()) source += QObject::tr(", flagged takers left out");
    if (stats.attempts() == results::Attempts::First) source += QObject::tr(", first attempts only");
    if (stats.attempts() == results::Attempts::Latest) source += QObject::tr(", latest attempts only");
    c.reliabilitySource = source + QLatin1Char('.');
    if (fewForms > 0)
        c.fewTests = (fewForms == 1 ? QObject::tr("1 form with fewer than %1 complete tests (it has %2) has no figures")
                                          .arg(results::kMinReliabilityTakers)
                                          .arg(fewTests)
                                    : QObject::tr("%1 forms with fewer than %2 complete tests each (%3 tests in all) "
                                                  "have no figures")
                                          .arg(fewForms)
                                          .arg(results::kMinReliabilityTakers)
                                          .arg(fewTests)) +
                      QObject::tr(": too few tests for a correlation to mean much.");
    // Also covers a log with no forms at all, which would otherwise leave no rows and no note
    // under the source.
    if (c.spearmanBrown.empty() && c.fewTests.isEmpty())
        c.fewTests = QObject::tr("The item log holds no complete test of these takers.");
}

std::shared_ptr<ClassPages> classPages(const results::RecordStore& store, const results::ClassStats& stats,
                                       std::span<const std::uint32_t> roster, const QString& className,
                                       const QStringList& fileNames, const std::vector<std::string>& files) {
    auto c = std::make_shared<ClassPages>();
    addReliability(*c, files, stats);
    // This line is prefixed with the record count further down.
    c->sources = QObject::tr("From %1").arg(fileNames.join(QStringLiteral(", ")));
    c->records = static_cast<std::int64_t>(stats.records());
    // The dates are the first and last finish times the item logs give for
    // the takers listed.
    std::int64_t first = -1, last = -1;
    // Times below 0 mean the finish is unknown and are skipped. All the records given are looked
    // at here, including those past the roster's row limit.
    for (const std::uint32_t r : roster) {
        const std::int64_t t = store[r].finished;
        if (t < 0) continue;
        if (first < 0 || t < first) first = t;
        if (t > last) last = t;
    }
    // There is no range when no time is known, one date when the first and last fall on the same
    // UTC day, and otherwise "first to last".
    const QString range = first < 0                          ? QString()
                          : isoDate(first) == isoDate(last) ? isoDate(first)
                                                              : QObject::tr("%1 to %2").arg(isoDate(first), isoDate(last));
    c->title = QObject::tr("Class %1").arg(className);
    if (!range.isEmpty()) c->title += QStringLiteral(" · ") + range;
    c->sources = (c->records == 1 ? QObject::tr("1 record") : QObject::tr("%1 records").arg(c->records)) +
                 QStringLiteral(" · ") + c->sources;
    if (!stats.leftOut().empty()) {
        // Named up to a few lines' worth: the roster's flags column names them all.
        constexpr std::size_t kNamed = 12;
        QStringList who;
        // Example: 15 left-out takers name the first 12, followed by "and 3 more".
        for (std::size_t k = 0; k < stats.leftOut().size() && k < kNamed; ++k)
            who << displayIdentity(store, stats.leftOut()[k]);
        if (stats.leftOut().size() > kNamed) who << QObject::tr("and %1 more").arg(stats.leftOut().size() - kNamed);
        c->leftOut = QObject::tr("Left out of every figure as flagged (%1): %2")
                         .arg(stats.leftOut().size())
                         .arg(who.join(QStringLiteral(", ")));
    }
    c->histogram = adjustedHistogram(stats);
    // Built from the store and statistics, then given the title the class report uses.
    c->profile = profileChart(store, stats, {});
    c->profile.title = QObject::tr("Yes answers by band, class mean ± 1 SD");
    c->scores = scoreRows(stats);
    c->flags = {{QObject::tr("Flag"), QObject::tr("Records"), QObject::tr("Meaning")}};
    for (const unsigned f : knownFlags()) {
        // Keeps only the explanation's text after its first colon and the character that follows
        // it.
        const QString why = flagExplanations(f).value(0);
        c->flags.push_back({flagWords(f).value(0), QString::number(stats.summary().flagged(f)),
                            why.mid(why.indexOf(QLatin1Char(':')) + 2)});
    }
    // rosterOf counts every record given, so the note on the last roster page can say how many
    // were not listed.
    c->rosterOf = roster.size();
    // Only the first kMostRosterRows records become rows, in the order given.
    for (std::size_t k = 0; k < roster.size() && k < kMostRosterRows; ++k) {
        const std::size_t r = roster[k];
        const Scores s = store.scores(r);
        c->roster.push_back({displayIdentity(store, r),
                             store[r].finished >= 0 ? QDateTime::fromSecsSinceEpoch(store[r].finished, Qt::UTC)
                                                          .toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                                    : QString(),
                             QString::number(store[r].raw), QString::number(store[r].adjusted),
                             numberText(s.h, results::scoreInfo(results::Score::H).decimals),
                             numberText(s.f, results::scoreInfo(results::Score::F).decimals),
                             flagWords(store.flags(r)).join(QStringLiteral(", "))});
    }
    // Computed only once roster holds all its rows, since the page breaks come from the rows'
    // measured heights.
    c->rosterStarts = rosterStarts(c->roster);
    return c;
}

// The sections one after the other, each from a new page, then the glossary.
PagedDocument document(std::vector<std::shared_ptr<ClassPages>> sections, const QString& title) {
    // Owned through a shared pointer captured by the paint function, which keeps the sections
    // alive after document returns and for every copy of the PagedDocument.
    struct Layout {
        std::vector<std::shared_ptr<ClassPages>> sections;
        std::vector<int> firstPage;  // of each section
        int pages = 1;               // the glossary's
    };
    auto layout = std::make_shared<Layout>();
    int next = 0;
    // Example: sections of 3 and 5 pages start at 0 and 3, and the glossary is page index 8 of 9
    // pages.
    for (auto& section : sections) {
        layout->firstPage.push_back(next);
        next += sectionPages(*section);
    }
    layout->sections = std::move(sections);
    layout->pages = next + 1;
    PagedDocument doc;
    doc.title = title;
    doc.pages = layout->pages;
    doc.paint = [layout](QPainter& p, const QRectF& page, int index, double point) {
        PageWriter w(p, page, point);
        // The last page is always the glossary; with no sections it is the only page.
        if (index + 1 == layout->pages) {
            paintGlossary(w);
        } else {
            std::size_t k = 0;
            while (k + 1 < layout->firstPage.size() && layout->firstPage[k + 1] <= index) ++k;
            paintClassPage(w, *layout->sections[k], index - layout->firstPage[k]);
        }
        // The footer's date comes from isoToday at painting time.
        w.footer(QObject::tr("q_vox_results %1 · %2").arg(QString::fromLatin1(qvox::kVersion), isoToday()),
                 QObject::tr("page %1 of %2").arg(index + 1).arg(layout->pages));
    };
    return doc;
}

}  // namespace

// The class name joins the distinct folder names in their first order. Example: two files in a
// folder named 7a and one in 7b give "7a, 7b".
PagedDocument classReport(const results::RecordStore& store, const results::ClassStats& stats, std::span<const std::uint32_t> roster) {
    // The class is the folder its results file sits in.
    QStringList classes;
    for (const std::string& f : store.files())
        classes << QFileInfo(QFileInfo(QString::fromStdString(f)).absolutePath()).fileName();
    classes.removeDuplicates();
    return classReport(store, stats, roster, classes.join(QStringLiteral(", ")));
}

PagedDocument classReport(const results::RecordStore& store, const results::ClassStats& stats,
                          std::span<const std::uint32_t> roster, const QString& className) {
    // A file by its name; a database by its own name alone, since a server's
    // report goes to teachers who need not know where the database lives.
    QStringList names;
    for (const std::string& f : store.files()) {
        const QString name = QString::fromStdString(f);
        if (f.find("://") == std::string::npos) names << QFileInfo(name).fileName();
        else names << QObject::tr("database %1").arg(name.section(QLatin1Char('/'), -1).section(QLatin1Char('?'), 0, 0));
    }
    // Item logs are looked for beside every file of the store.
    auto c = classPages(store, stats, roster, className, names, store.files());
    const QString title = QObject::tr("Class report: %1").arg(c->title);
    return document({c}, title);
}

PagedDocument classReports(const results::RecordStore& store, const std::vector<ClassPart>& parts,
                           std::span<const std::uint32_t> roster) {
    std::vector<std::shared_ptr<ClassPages>> sections;
    QStringList titles;
    // Each part keeps the roster's order but takes only the records of its own file.
    for (const ClassPart& part : parts) {
        std::vector<std::uint32_t> own;
        for (const std::uint32_t r : roster)
            if (store[r].file == part.file) own.push_back(r);
        // at() throws if a part's file index is past the store's files.
        const std::string& file = store.files().at(part.file);
        auto c = classPages(store, *part.stats, own, part.name, {QFileInfo(QString::fromStdString(file)).fileName()},
                            {file});
        // Setting section makes the reliability and roster pages name their class; a single-class
        // report leaves it empty.
        c->section = c->title;
        titles << part.name;
        sections.push_back(std::move(c));
    }
    // One count axis and one range of scores for every class's histogram, as the class tab draws them.
    std::vector<charts::HistogramData> histograms;
    for (const auto& c : sections) histograms.push_back(c->histogram);
    // Runs after all sections are built, since the common scale needs every class's histogram.
    shareScale(histograms);
    for (std::size_t k = 0; k < sections.size(); ++k) sections[k]->histogram = std::move(histograms[k]);
    return document(std::move(sections), QObject::tr("Class report: %1").arg(titles.join(QStringLiteral(", "))));
}

}  // namespace qvox::reports
