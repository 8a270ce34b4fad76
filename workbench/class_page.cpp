#include "workbench/class_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "results/number_text.h"
#include "workbench/charts/chart_view.h"
#include "workbench/charts/histogram.h"
#include "workbench/class_stats.h"
#include "workbench/columns.h"
#include "workbench/page_parts.h"

namespace qvox::workbench {

namespace {

// Scores step by 50; five steps a bin keeps a class of 30 readable.
constexpr double kAdjustedBin = 250;

QString number(const std::optional<double>& v, int decimals) {
    return v ? QString::fromStdString(results::fixedText(*v, decimals)) : QStringLiteral("–");
}

QTableWidgetItem* cell(const QString& text, bool numeric) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(numeric ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// The table's column of a summary score: Raw, Adjusted, Hits, False alarms, h ... % correct.
Column scoreColumn(std::size_t k) {
    const int i = static_cast<int>(k);
    return k < 2   ? static_cast<Column>(static_cast<int>(Column::Raw) + i)
           : k < 4 ? static_cast<Column>(static_cast<int>(Column::Hits) + i - 2)
                   : static_cast<Column>(static_cast<int>(Column::H) + i - 4);
}

}  // namespace

QString scoreName(std::size_t summaryScore) {
    return columnInfo(scoreColumn(summaryScore)).header;
}

charts::HistogramData adjustedHistogram(const ClassStats& stats) {
    charts::HistogramData h;
    h.title = stats.leftOut().empty()
                  ? QObject::tr("Adjusted scores of the class")
                  : stats.leftOut().size() == 1
                        ? QObject::tr("Adjusted scores of the class (1 flagged taker left out)")
                        : QObject::tr("Adjusted scores of the class (%1 flagged takers left out)")
                              .arg(stats.leftOut().size());
    h.valueTitle = QObject::tr("Adjusted score (stored)");
    h.countTitle = QObject::tr("Takers");
    h.binWidth = kAdjustedBin;
    h.emptyText = QObject::tr("No records yet");
    const auto& scores = stats.adjustedScores();
    if (scores.empty()) return h;
    // The whole scale, 0 to 5000, whatever the class reached: one taker or
    // a class bunched at the top still reads against the full range.
    h.start = std::min(0.0, std::floor(scores.begin()->first / kAdjustedBin) * kAdjustedBin);
    const double end = std::max(5000.0, std::floor(scores.rbegin()->first / kAdjustedBin) * kAdjustedBin);
    const auto bins = static_cast<std::size_t>(std::ceil((end - h.start) / kAdjustedBin));
    h.counts.assign(bins, 0);
    for (const auto& [score, n] : scores)
        h.counts[std::min(bins - 1, static_cast<std::size_t>((score - h.start) / kAdjustedBin))] += n;
    const results::Distribution& d = stats.summary().distribution(results::SummaryScore::Adjusted);
    if (const auto mean = d.mean()) {
        h.markers.push_back({QObject::tr("mean %1").arg(std::lround(*mean)), *mean, QColor(20, 20, 20), Qt::SolidLine});
        if (const auto sd = d.sd()) {
            h.markers.push_back(
                {QObject::tr("± 1 SD (%1)").arg(std::lround(*sd)), *mean - *sd, QColor(213, 94, 0), Qt::DashLine});
            h.markers.push_back({QString(), *mean + *sd, QColor(213, 94, 0), Qt::DashLine});
        }
    }
    return h;
}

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
    split->setSizes({660, 540});
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(split);
}

void ClassPage::show(const ClassStats& stats) {
    const charts::HistogramData data = adjustedHistogram(stats);
    histogram_->setPainter([data](QPainter& p, const QRectF& area, const charts::ChartFonts& fonts) {
        charts::paintHistogram(p, area, data, fonts);
    });

    const results::ClassSummary& summary = stats.summary();
    scores_->setRowCount(static_cast<int>(results::kSummaryScores));
    for (std::size_t k = 0; k < results::kSummaryScores; ++k) {
        const auto score = static_cast<results::SummaryScore>(k);
        const auto& info = results::summaryScoreInfo(score);
        const Column column = scoreColumn(k);
        const results::Distribution& d = summary.distribution(score);
        const int row = static_cast<int>(k);
        QTableWidgetItem* name = cell(scoreName(k), false);
        name->setToolTip(columnInfo(column).tooltip);
        scores_->setItem(row, 0, name);
        scores_->setItem(row, 1, cell(QString::number(d.count()), true));
        scores_->setItem(row, 2, cell(number(d.mean(), info.decimals), true));
        scores_->setItem(row, 3, cell(number(d.sd(), info.decimals), true));
        scores_->setItem(row, 4, cell(number(d.median(), info.decimals), true));
        scores_->setItem(row, 5, cell(number(d.min(), info.decimals), true));
        scores_->setItem(row, 6, cell(number(d.max(), info.decimals), true));
    }
    scores_->resizeColumnsToContents();

    const auto& flags = knownFlags();
    flags_->setRowCount(static_cast<int>(flags.size()));
    for (std::size_t k = 0; k < flags.size(); ++k) {
        const int row = static_cast<int>(k);
        flags_->setItem(row, 0, cell(flagWords(flags[k]).value(0), false));
        flags_->setItem(row, 1, cell(QString::number(summary.flagged(flags[k])), true));
        flags_->item(row, 0)->setToolTip(flagExplanations(flags[k]).value(0));
    }
    flags_->resizeColumnToContents(0);
}

}  // namespace qvox::workbench
