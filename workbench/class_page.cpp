/*
 * Shows a class's statistics: a histogram of adjusted scores on one side of a splitter, and beside
 * it a score table above a flag table, which share the height 3 to 2. The constructor builds only
 * the empty widgets. show() fills all three from one ClassStats. It may be called again, and each
 * call replaces the chart's painter and every cell.
 */
#include "workbench/class_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "results/number_text.h"
#include "workbench/chart_view.h"
#include "reports/charts/histogram.h"
#include "reports/class_histogram.h"
#include "results/class_stats.h"
#include "reports/score_texts.h"
#include "workbench/page_parts.h"

namespace qvox::workbench {

namespace {

// Cells can be selected but not edited; numbers are right-aligned and names left-aligned, both
// centred in height.
QTableWidgetItem* cell(const QString& text, bool numeric) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(numeric ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

ClassPage::ClassPage(QWidget* parent)
    : QWidget(parent),
      histogram_(new charts::ChartView(this)),
      scores_(readOnlyTable(this, QStringLiteral("scoreStatistics"),
                            {tr("Score"), tr("n"), tr("Mean"), tr("SD"), tr("Median"), tr("Min"), tr("Max")})),
      flags_(readOnlyTable(this, QStringLiteral("flagCounts"), {tr("Flag"), tr("Records")})) {
    histogram_->setObjectName(QStringLiteral("adjustedHistogram"));
    histogram_->setToolTip(tr("How many takers reached each range of adjusted scores"));
    scores_->setToolTip(tr("Every score over the records; scores undefined for a record are left out of its n"));
    flags_->setToolTip(tr("How many records carry each flag"));
    auto* tables = new QWidget(this);
    auto* tableLayout = new QVBoxLayout(tables);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addWidget(scores_, 3);
    tableLayout->addWidget(flags_, 2);
    auto* split = splitPair(Qt::Horizontal, this, histogram_, tables, 3, 2);
    // These are starting widths in pixels, which the divider can later change.
    split->setSizes({660, 540});
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(split);
}

void ClassPage::show(const ClassStats& stats) {
    const charts::HistogramData data = adjustedHistogram(stats);
    // The data is captured by value, so the chart can repaint without the stats object it came
    // from.
    histogram_->setPainter([data](QPainter& p, const QRectF& area, const charts::ChartFonts& fonts) {
        charts::paintHistogram(p, area, data, fonts);
    });

    const results::ClassSummary& summary = stats.summary();
    // Each score's row is its own enum value, so the rows follow the enumeration rather than the
    // order in which scoreTable() lists them.
    scores_->setRowCount(static_cast<int>(results::kScoreCount));
    for (const results::ScoreInfo& info : results::scoreTable()) {
        const ColumnInfo& column = columnInfo(scoreColumn(info.score));
        const results::Distribution& d = summary.distribution(info.score);
        // The mean, SD, median, min and max share the score's own number of decimals, while the
        // count is printed as a plain integer.
        const int decimals = results::statisticDecimals(info);
        const int row = static_cast<int>(info.score);
        QTableWidgetItem* name = cell(column.header, false);
        name->setToolTip(column.tooltip);
        scores_->setItem(row, 0, name);
        scores_->setItem(row, 1, cell(QString::number(d.count()), true));
        scores_->setItem(row, 2, cell(numberText(d.mean(), decimals), true));
        scores_->setItem(row, 3, cell(numberText(d.sd(), decimals), true));
        scores_->setItem(row, 4, cell(numberText(d.median(), decimals), true));
        scores_->setItem(row, 5, cell(numberText(d.min(), decimals), true));
        scores_->setItem(row, 6, cell(numberText(d.max(), decimals), true));
    }
    scores_->resizeColumnsToContents();

    const auto& flags = knownFlags();
    flags_->setRowCount(static_cast<int>(flags.size()));
    for (std::size_t k = 0; k < flags.size(); ++k) {
        const int row = static_cast<int>(k);
        // value(0) gives an empty string when a flag has no words, and the same holds for its
        // explanation below.
        flags_->setItem(row, 0, cell(flagWords(flags[k]).value(0), false));
        flags_->setItem(row, 1, cell(QString::number(summary.flagged(flags[k])), true));
        flags_->item(row, 0)->setToolTip(flagExplanations(flags[k]).value(0));
    }
    // Only the name column is fitted to its contents; the count column keeps its width.
    flags_->resizeColumnToContents(0);
}

}  // namespace qvox::workbench
