/*
 * The profile tab: bar charts of yes answers per band for the selected takers against their class,
 * with a line of scores beneath when exactly one taker is selected. One show overload takes a
 * single class's stats and draws one chart. The other takes one part per file, splits the selected
 * records by file and draws one chart per class on a shared scale, in a row of panels that scrolls
 * sideways. setCharts rebuilds the chart views only when their number changes.
 */
#include "workbench/profile_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "results/number_text.h"
#include "workbench/chart_view.h"
#include "workbench/page_parts.h"
#include "reports/score_texts.h"
#include "reports/profile_chart.h"

namespace qvox::workbench {

QString scoresLine(const results::RecordStore& store, std::size_t r) {
    // h and f are always shown to four places; cfg and I_SDT are optional and read "undefined"
    // when absent.
    const Scores s = store.scores(r);
    const results::StoredRecord& rec = store[r];
    auto opt = [](const std::optional<double>& v) {
        return v ? QString::fromStdString(results::fixedText(*v, 4)) : QObject::tr("undefined");
    };
    QString line = QObject::tr("Raw %1 · adjusted %2 · h %3 · f %4 · cfg %5 · I_SDT %6")
                       .arg(rec.raw)
                       .arg(rec.adjusted)
                       .arg(QString::fromStdString(results::fixedText(s.h, 4)),
                            QString::fromStdString(results::fixedText(s.f, 4)), opt(s.cfg), opt(s.isdt));
    const QStringList flags = reports::flagWords(store.flags(r));
    // Flag words are added only when the record has any.
    if (!flags.isEmpty()) line += QObject::tr(" · flags: %1").arg(flags.join(QStringLiteral(", ")));
    return line;
}

ProfilePage::ProfilePage(QWidget* parent)
    : QWidget(parent), scores_(new QLabel(this)) {
    const PanelRow charts = panelRow(this, QStringLiteral("profileCharts"));
    scroll_ = charts.scroll;
    row_ = charts.row;
    // One chart is made at once, so chart() has a front before any show.
    setCharts(1);
    scores_->setObjectName(QStringLiteral("profileScores"));
    scores_->setWordWrap(true);
    scores_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont big = scores_->font();
    // The scores text is 1.25 times the normal size: 10 points becomes 12.5.
    big.setPointSizeF(big.pointSizeF() * 1.25);
    scores_->setFont(big);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll_, 1);
    layout->addWidget(scores_);
}

void ProfilePage::setCharts(std::size_t count) {
    // With the same count the existing views are kept; otherwise all are deleted and rebuilt, and
    // each show sets every painter again.
    if (charts_.size() == count) return;
    for (ChartView* chart : charts_) delete chart;
    charts_.clear();
    for (std::size_t k = 0; k < count; ++k) {
        auto* chart = new ChartView(row_);
        chart->setObjectName(QStringLiteral("reports::profileChart"));
        chart->setToolTip(
            tr("Yes answers per band for the takers selected in the class table; "
               "the grey band is the class mean with one standard deviation either side"));
        // Charts side by side keep room for their legend; more classes than fit scroll sideways.
        if (count > 1) chart->setMinimumWidth(420);
        row_->layout()->addWidget(chart);
        charts_.push_back(chart);
    }
}

void ProfilePage::showScores(const results::RecordStore& store, const std::vector<std::size_t>& records) {
    // With none or several records selected, the line is emptied and hidden.
    scores_->setText(records.size() == 1 ? scoresLine(store, records.front()) : QString());
    scores_->setVisible(records.size() == 1);
}

void ProfilePage::show(const results::RecordStore& store, const results::ClassStats& stats, const std::vector<std::size_t>& records) {
    // A single class always has exactly one chart.
    setCharts(1);
    const reports::charts::BarChartData data = reports::profileChart(store, stats, records);
    charts_.front()->setPainter([data](QPainter& p, const QRectF& area, const reports::charts::ChartFonts& fonts) {
        reports::charts::paintBarChart(p, area, data, fonts);
    });
    showScores(store, records);
}

void ProfilePage::show(const results::RecordStore& store, const std::vector<reports::ClassPart>& classes,
                       const std::vector<std::size_t>& records) {
    setCharts(classes.size());
    std::vector<reports::charts::BarChartData> data;
    for (const reports::ClassPart& part : classes) {
        std::vector<std::size_t> own;
        // Each class's chart gets only the selected records from its own file; when there are
        // none, it shows the class alone.
        for (const std::size_t r : records)
            if (store[r].file == part.file) own.push_back(r);
        reports::charts::BarChartData d = reports::profileChart(store, *part.stats, own);
        // Charts side by side are narrow: the class names the chart, the
        // legend names the takers, and the last band's label is short.
        d.title = own.empty()       ? tr("%1 · class").arg(part.name)
                  : own.size() == 1 ? QStringLiteral("%1 · %2").arg(part.name, reports::displayIdentity(store, own.front()))
                                    : tr("%1 · %2 selected").arg(part.name).arg(own.size());
        // The last band's label is replaced by a shorter one that fits a narrow chart.
        if (!d.categories.isEmpty()) d.categories.back() = tr("False alarms");
        data.push_back(std::move(d));
    }
    // shareScale runs on all the charts' data before any painting, so that bars compare across
    // charts.
    reports::shareScale(data);
    // The charts are as wide as each other: each leaves room for the fullest
    // legend, so that their plots stand level and their axes compare.
    auto all = std::make_shared<const std::vector<reports::charts::BarChartData>>(std::move(data));
    for (std::size_t k = 0; k < all->size(); ++k)
        charts_[k]->setPainter([all, k](QPainter& p, const QRectF& area, const reports::charts::ChartFonts& fonts) {
            // Each chart paints its own copy, with legendRowsAtLeast raised to the most rows any
            // chart's legend needs at this width.
            reports::charts::BarChartData d = (*all)[k];
            for (const reports::charts::BarChartData& other : *all)
                d.legendRowsAtLeast = std::max(d.legendRowsAtLeast, reports::charts::legendRows(other, fonts, area.width()));
            reports::charts::paintBarChart(p, area, d, fonts);
        });
    showScores(store, records);
}

}  // namespace qvox::workbench
