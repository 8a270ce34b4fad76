/*
 * Shows an item log's per-word statistics, per-form reliability and two charts, with a chooser
 * among the logs of several classes. open reads the chosen log, twice when the attempt filter must
 * first learn each name's tests. Each kept response goes to item statistics, a reliability tally
 * and band times, and from these it fills the items table, the forms table and the two chart
 * painters. A change of the attempt filter or of leaving out flagged takers reads the open log
 * again, and picking another class in the chooser calls chosen_.
 */
#include "workbench/items_page.h"

#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "results/class_stats.h"
#include "results/band_times.h"
#include "results/file_input.h"
#include "results/item_statistics.h"
#include "results/number_text.h"
#include "results/reliability.h"
#include "reports/charts/bar_chart.h"
#include "reports/score_texts.h"
#include "workbench/chart_view.h"
#include "workbench/page_parts.h"

namespace qvox::workbench {

namespace {

// The pseudo-words chart shows the worst this many: enough to act on.
constexpr std::size_t kWorstPseudoWords = 12;

// Band names indexed by level from 0 to kLevels - 1, built on first use; the items table uses
// index 0 as well, while the summary line and the time chart write Pseudo for level 0.
const QStringList& bandNames() {
    static const QStringList names = [] {
        QStringList n;
        for (int level = 0; level < kLevels; ++level) n << reports::bandName(level);
        return n;
    }();
    return names;
}

// A cell that shows a fixed text and sorts by its number.
class NumberItem : public QTableWidgetItem {
public:
    // Numbers are right-aligned, and the flags make the cell selectable but not editable.
    NumberItem(double value, const QString& text) : QTableWidgetItem(text), value_(value) {
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    // Compares the stored values, not the texts, so 10 sorts after 9; against a cell of another
    // kind it falls back to the default comparison.
    bool operator<(const QTableWidgetItem& other) const override {
        const auto* o = dynamic_cast<const NumberItem*>(&other);
        return o ? value_ < o->value_ : QTableWidgetItem::operator<(other);
    }

private:
    double value_;
};

QTableWidgetItem* numberCell(double value, int decimals) {
    return new NumberItem(value, QString::fromStdString(results::fixedText(value, decimals)));
}

// A missing value gives an empty cell that sorts as -1, below any value of zero or more.
QTableWidgetItem* numberCell(const std::optional<double>& value, int decimals) {
    return value ? numberCell(*value, decimals) : new NumberItem(-1, QString());
}

QTableWidgetItem* textCell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    // The same read-only flags as the number cells.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

// Builds the chooser row, the two read-only tables with their headers and tips, and the two chart
// views; the forms table's tip names the number of takers of one form from which reliability is
// shown.
ItemsPage::ItemsPage(QWidget* parent)
    : QWidget(parent),
      source_(new QLabel(this)),
      chooserRow_(choiceRow(this, tr("&Class:"), QStringLiteral("itemLogChooser"),
                            tr("Each class's item log: its items, response times and reliability"), chooser_)),
      items_(readOnlyTable(
          this, QStringLiteral("itemsTable"),
          {tr("Word"), tr("Band"), tr("n\nanswers"), tr("Yes"), tr("Yes\nrate"), tr("n\ntimed"), tr("Mean RT\n(ms)"),
           tr("Median RT\n(ms)"), tr("n\ncomplete"), tr("Item–total\nr"), tr("Weak")},
          tr("Every item of the log: how often it was answered yes, how fast, and how well it agrees with the rest "
             "of the test (the item–total correlation over the complete takers); click a header to sort"),
          QAbstractItemView::SelectRows)),
      forms_(readOnlyTable(
          this, QStringLiteral("formsTable"),
          {tr("Code"), tr("Word list"), tr("Complete takers"), tr("KR-20"), tr("95% interval"), tr("Split half\nh"),
           tr("Split half\nh − f"), tr("Split half\ncfg"), tr("Split half\nΔm"), tr("Split half\nI_SDT"),
           tr("Split half\n% correct"), tr("KR-20\nreal words"), tr("KR-20\npseudo-words")},
          tr("Reliability of every form taken in full: KR-20 of the number right with Feldt's 95% interval, the "
             "split-half reliability of each reported score (odd against even sets, Spearman–Brown; the tests "
             "where both halves have the score) and KR-20 of the real words and of the pseudo-words alone; shown "
             "from %1 takers of one form on")
              .arg(results::kMinReliabilityTakers), QAbstractItemView::SelectRows)),
      pseudo_(new ChartView(this)),
      times_(new ChartView(this)) {
    // Each figure beside the n it is over, and every header explained: the
    // headers wrap onto two lines so that the columns can stay as narrow as
    // their numbers, and a column is never narrower than its header.
    const QStringList headerTips{
        tr("The word as the test showed it"),
        tr("Its frequency band; pseudo-words are not words at all"),
        tr("How many takers answered it: the n of Yes and Yes rate"),
        tr("How many of them answered yes"),
        tr("Yes answers over all answers"),
        tr("How many answers have a response time: the n of the two times"),
        tr("Mean response time in milliseconds"),
        tr("Median response time in milliseconds"),
        tr("How many takers answered all 120 items of their form: the n of the item–total r"),
        tr("Corrected item–total correlation (point-biserial, the item left out of the total)"),
        tr("A pseudo-word answered yes more often than the weakest real band, or a real word with a negative r")};
    // Tips are matched to headers by position; value(c) gives an empty tip to any column past the
    // end of the list.
    for (int c = 0; c < items_->columnCount(); ++c) items_->horizontalHeaderItem(c)->setToolTip(headerTips.value(c));
    items_->horizontalHeader()->setStretchLastSection(false);
    // No column is narrower than five digits.
    items_->horizontalHeader()->setMinimumSectionSize(items_->fontMetrics().horizontalAdvance(QStringLiteral("00000")));
    source_->setObjectName(QStringLiteral("itemLogSource"));
    source_->setText(
        tr("No item log is open. The test writes q_vox_items.csv beside its results file; "
           "open one with File › Open item log (Ctrl+L)."));
    source_->setWordWrap(true);
    pseudo_->setObjectName(QStringLiteral("pseudoWordChart"));
    pseudo_->setToolTip(tr("The pseudo-words most often answered yes: candidates to replace"));
    times_->setObjectName(QStringLiteral("bandTimeChart"));
    times_->setToolTip(tr("Mean response time of the answers to each band"));
    auto* charts = new QSplitter(Qt::Vertical, this);
    charts->addWidget(pseudo_);
    charts->addWidget(times_);
    // Items over forms on the left, and that pair beside the stacked charts; setSizes starts both
    // sides at the same width.
    auto* left = splitPair(Qt::Vertical, this, items_, forms_, 4, 1);
    auto* split = splitPair(Qt::Horizontal, this, left, charts, 1, 1);
    split->setSizes({600, 600});
    // activated fires only on the user's choice, not on setCurrentIndex, so selecting the open log
    // from code never calls chosen_; an unset chosen_ is skipped.
    connect(chooser_, &QComboBox::activated, this, [this](int index) {
        if (chosen_) chosen_(chooser_->itemData(index).toString());
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chooserRow_);
    layout->addWidget(source_);
    layout->addWidget(split, 1);
}

// Each entry shows a class name and holds its log's path as data; a path without a class name
// shows an empty entry. The chooser is shown only for two logs or more, and the open log stays
// selected when it is still listed.
void ItemsPage::setLogs(const QStringList& classNames, const QStringList& paths) {
    chooser_->clear();
    for (qsizetype k = 0; k < paths.size(); ++k) chooser_->addItem(classNames.value(k), paths[k]);
    chooserRow_->setVisible(paths.size() > 1);
    if (const int at = chooser_->findData(path_); at >= 0) chooser_->setCurrentIndex(at);
}

void ItemsPage::setLeaveOutFlagged(bool leaveOut) {
    // An unchanged choice does nothing; otherwise the open log is read again so that every figure
    // follows the new rule.
    if (leaveOut == leaveOutFlagged_) return;
    leaveOutFlagged_ = leaveOut;
    if (hasLog()) open(path_);
}

void ItemsPage::setAttempts(results::Attempts attempts) {
    if (attempts == attempts_) return;
    attempts_ = attempts;
    // As for flagged takers: a changed filter reads the open log again.
    if (hasLog()) open(path_);
}

// Returns an empty string on success, or the reader's reason on failure; on failure path_, the
// tables and the charts keep what they showed.
QString ItemsPage::open(const QString& path) {
    results::AttemptRows attempts(attempts_);
    // When the filter needs it, the whole log is read once only to teach it, with bad rows
    // ignored, before the counting pass below reads it again.
    if (attempts.learns()) {
        // A name's latest test is known only at the end of the log.
        results::ItemLogReader learner([&attempts](const results::ItemResponse& r) { attempts.learn(r); },
                                       [](const results::Problem&) {});
        try {
            results::readItemLogFile(path.toStdString(), learner, results::readRegularFileChunks);
        } catch (const results::InputError& error) {
            return QString::fromStdString(error.reason());
        }
        attempts.endOfLearning();
    }
    results::ItemStatistics stats;
    stats.setLeaveOutFlagged(leaveOutFlagged_);
    results::ReliabilityTally reliability({.leaveOutFlagged = leaveOutFlagged_});
    results::BandTimes bandTimes;
    std::int64_t problems = 0;
    results::ItemLogReader reader(
        [&](const results::ItemResponse& row) {
            // pass gives the response to count, or null for one the attempt filter leaves out.
            const results::ItemResponse* kept = attempts.pass(row);
            if (!kept) return;
            const results::ItemResponse& r = *kept;
            stats.add(r);
            reliability.add(r);
            // Only timed answers count; a level with no index falls into slot 0, with the
            // pseudo-words.
            if (r.rtMs) bandTimes.add(results::levelIndex(r.level).value_or(0), *r.rtMs);
        },
        [&](const results::Problem&) { ++problems; });
    try {
        results::readItemLogFile(path.toStdString(), reader, results::readRegularFileChunks);
    } catch (const results::InputError& error) {
        return QString::fromStdString(error.reason());
    }
    path_ = path;
    if (const int at = chooser_->findData(path); at >= 0) chooser_->setCurrentIndex(at);
    // Rows the reader rejects are counted, not shown, and the count joins the source line only
    // when it is not zero.
    QString source = problems == 0
                         ? tr("Item log: %1").arg(path)
                         : tr("Item log: %1 (%2 rows that are not answers were left out)").arg(path).arg(problems);
    if (attempts_ != results::Attempts::All)
        source += QLatin1Char(' ') + (attempts_ == results::Attempts::First ? tr("First attempts only: %1 retakes left out.")
                                                                           : tr("Latest attempts only: %1 earlier attempts left out."))
                                         .arg(attempts.retakesLeftOut());
    if (leaveOutFlagged_)
        source += QLatin1Char(' ') + tr("Flagged takers left out: %1 of %2.").arg(stats.leftOut()).arg(stats.takers());
    // Each band's median and the answers too fast to have read the word.
    QStringList medians;
    const auto bands = bandTimes.bands();
    // Bands without timed answers are skipped; each other band gives its median and the share
    // under kFastAnswerMs, a share of 0.125 showing as 12.5%.
    for (const int level : results::kProfileLevels) {
        const results::BandTime& b = bands[static_cast<std::size_t>(level)];
        if (b.answers == 0) continue;
        medians << tr("%1 %2 ms, %3% under %4 ms")
                     .arg(level == 0 ? tr("Pseudo") : bandNames()[level],
                          QString::fromStdString(results::fixedText(*b.medianMs, 1)),
                          QString::fromStdString(results::fixedText(*b.fastShare * 100, 1)))
                     .arg(results::kFastAnswerMs);
    }
    if (!medians.isEmpty())
        source += QLatin1Char('\n') + tr("Median response times: %1.").arg(medians.join(QStringLiteral("; ")));
    source_->setText(source);

    const std::vector<results::ItemSummary> items = stats.items();
    // Sorting is off while the rows are filled, so that setItem does not move rows under the loop,
    // and is turned back on afterwards.
    items_->setSortingEnabled(false);
    items_->setRowCount(static_cast<int>(items.size()));
    // One slot per level index, 0 to 5, summed over items to give each band's mean time over
    // answers.
    std::array<double, 6> timeSum{};
    std::array<std::int64_t, 6> timeCount{};
    std::vector<std::pair<double, QString>> pseudo;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const results::ItemSummary& item = items[k];
        const int level = results::levelIndex(item.level).value_or(-1);
        // Yes answers over takers; an item with no takers gets 0 instead of a division by zero.
        const double rate = item.takers ? static_cast<double>(item.yes) / static_cast<double>(item.takers) : 0;
        const auto mean = item.responseTimes.mean();
        const auto median = item.responseTimes.median();
        const int row = static_cast<int>(k);
        items_->setItem(row, 0, textCell(QString::fromStdString(item.word)));
        items_->setItem(row, 1, textCell(level >= 0 ? bandNames()[level] : QString::fromStdString(item.level)));
        items_->setItem(row, 2, numberCell(static_cast<double>(item.takers), 0));
        items_->setItem(row, 3, numberCell(static_cast<double>(item.yes), 0));
        items_->setItem(row, 4, numberCell(rate, 4));
        items_->setItem(row, 5, numberCell(static_cast<double>(item.responseTimes.count()), 0));
        items_->setItem(row, 6, numberCell(mean, 1));
        items_->setItem(row, 7, numberCell(median, 1));
        items_->setItem(row, 8, numberCell(static_cast<double>(item.correlationTakers), 0));
        items_->setItem(row, 9, numberCell(item.itemTotal, 3));
        QTableWidgetItem* weak = textCell(item.weak.empty() ? QString() : tr("weak"));
        if (!item.weak.empty()) {
            weak->setToolTip(QString::fromStdString(item.weak));
            weak->setForeground(QColor(170, 40, 0));
        }
        items_->setItem(row, 10, weak);
        // Each item's mean is weighted back by its number of timed answers, so the band mean is
        // over answers, not items: items of 200 ms over 10 answers and 400 ms over 30 give (2000 +
        // 12000) / 40 = 350 ms, not 300.
        if (level >= 0 && mean) {
            timeSum[static_cast<std::size_t>(level)] += *mean * static_cast<double>(item.responseTimes.count());
            timeCount[static_cast<std::size_t>(level)] += item.responseTimes.count();
        }
        // Only pseudo-words (level 0) go to the chart list, as a percentage.
        if (level == 0) pseudo.emplace_back(100 * rate, QString::fromStdString(item.word));
    }
    items_->setSortingEnabled(true);
    items_->resizeColumnsToContents();

    // KR-20 and its interval come from the item statistics, the split halves and the part KR-20s
    // from the reliability tally; the two are paired on code and word list below.
    const std::vector<results::FormReliability> forms = stats.reliabilities();
    const std::vector<results::FormFigures> figures = reliability.forms();
    forms_->setRowCount(static_cast<int>(forms.size()));
    for (std::size_t k = 0; k < forms.size(); ++k) {
        const int row = static_cast<int>(k);
        forms_->setItem(row, 0, numberCell(forms[k].code, 0));
        forms_->setItem(row, 1, textCell(QString::fromStdString(forms[k].wordList)));
        forms_->setItem(row, 2, numberCell(static_cast<double>(forms[k].takers), 0));
        const results::FormReliability& form = forms[k];
        // Too few takers shows as text with the count; with enough takers but no KR-20 the cell
        // says undefined.
        forms_->setItem(row, 3,
                        !form.enough ? textCell(tr("too few takers (%1)").arg(form.takers))
                        : form.kr20  ? numberCell(*form.kr20, 4)
                                     : textCell(tr("undefined (equal totals)")));
        // The interval is shown only when both of its ends exist.
        forms_->setItem(row, 4,
                        textCell(form.low && form.high ? tr("%1 to %2")
                                                             .arg(QString::fromStdString(results::fixedText(*form.low, 4)),
                                                                  QString::fromStdString(results::fixedText(*form.high, 4)))
                                                       : QString()));
        // Columns 5 to 12 stay empty for a form without a matching figure that has enough tests.
        for (const results::FormFigures& f : figures) {
            if (f.code != form.code || f.wordList != form.wordList || !f.enough) continue;
            for (std::size_t s = 0; s < results::kSplitHalfScoreCount; ++s) {
                // Split-half score s goes to column 5 + s, with the correlation between the halves
                // and the number of tests in its tooltip.
                QTableWidgetItem* cell = numberCell(f.splitHalf[s].spearmanBrown, 2);
                cell->setToolTip(tr("r = %1 between the halves, over %2 tests")
                                     .arg(f.splitHalf[s].r ? QString::fromStdString(results::fixedText(*f.splitHalf[s].r, 4))
                                                           : tr("undefined"))
                                     .arg(f.splitHalf[s].n));
                forms_->setItem(row, 5 + static_cast<int>(s), cell);
            }
            forms_->setItem(row, 11, numberCell(f.realWords.kr20, 4));
            forms_->setItem(row, 12, numberCell(f.pseudoWords.kr20, 4));
        }
    }
    forms_->resizeColumnsToContents();

    // Highest false-alarm rate first; stable_sort keeps words with equal rates in table order, and
    // only the first kWorstPseudoWords are charted.
    std::stable_sort(pseudo.begin(), pseudo.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    reports::charts::BarChartData worst;
    worst.title = tr("Pseudo-words most often answered yes");
    worst.valueTitle = tr("% yes");
    worst.emptyText = tr("No pseudo-words in the log");
    reports::charts::Series rates{tr("false-alarm rate"), reports::charts::seriesColor(4), {}, {}, Qt::SolidPattern};
    for (std::size_t k = 0; k < pseudo.size() && k < kWorstPseudoWords; ++k) {
        worst.categories << pseudo[k].second;
        rates.values.push_back(pseudo[k].first);
    }
    // With no pseudo-words the chart gets no series; emptyText is set for that case.
    if (!rates.values.empty()) worst.series.push_back(rates);
    worst.valueLabels = true;
    worst.labelDecimals = 1;
    // The painter holds its own copy of the data, so the chart can repaint after this function
    // returns.
    pseudo_->setPainter([worst](QPainter& p, const QRectF& area, const reports::charts::ChartFonts& fonts) {
        reports::charts::paintBarChart(p, area, worst, fonts);
    });

    reports::charts::BarChartData times;
    times.title = tr("Mean response time by band");
    times.valueTitle = tr("Milliseconds");
    times.maxValue = 0;
    reports::charts::Series band{tr("mean response time"), reports::charts::seriesColor(0), {}, {}, Qt::SolidPattern};
    // Bands 1 to 5 then pseudo-words, in that order along the axis; a band with no timed answers
    // gets NaN instead of 0.
    for (const int level : {1, 2, 3, 4, 5, 0}) {
        times.categories << (level == 0 ? tr("Pseudo") : bandNames()[level]);
        const auto l = static_cast<std::size_t>(level);
        band.values.push_back(timeCount[l] ? timeSum[l] / static_cast<double>(timeCount[l])
                                           : std::numeric_limits<double>::quiet_NaN());
    }
    times.series.push_back(band);
    times.valueLabels = true;
    times.labelDecimals = 1;
    times_->setPainter([times](QPainter& p, const QRectF& area, const reports::charts::ChartFonts& fonts) {
        reports::charts::paintBarChart(p, area, times, fonts);
    });
    return {};
}

}  // namespace qvox::workbench
