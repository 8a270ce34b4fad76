/*
 * Builds the profile tab from a chart view and a label set in a larger font. show rebuilds the
 * bar-chart data from the store and the class statistics, then gives the view a painter that holds
 * its own copy of that data. The label shows scoresLine only when exactly one record is chosen.
 */
#include "workbench/profile_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "results/number_text.h"
#include "workbench/chart_view.h"
#include "reports/score_texts.h"
#include "reports/profile_chart.h"

namespace qvox::workbench {

// h and f are plain numbers. cfg and I_SDT may have no value, and then they read "undefined".
// Every score is written with four decimals through fixedText, and the flag words are appended
// only when the record has any flags.
QString scoresLine(const RecordStore& store, std::size_t r) {
    const Scores s = store.scores(r);
    const StoredRecord& rec = store[r];
    auto opt = [](const std::optional<double>& v) {
        return v ? QString::fromStdString(results::fixedText(*v, 4)) : QObject::tr("undefined");
    };
    QString line = QObject::tr("Raw %1 · adjusted %2 · h %3 · f %4 · cfg %5 · I_SDT %6")
                       .arg(rec.raw)
                       .arg(rec.adjusted)
                       .arg(QString::fromStdString(results::fixedText(s.h, 4)),
                            QString::fromStdString(results::fixedText(s.f, 4)), opt(s.cfg), opt(s.isdt));
    const QStringList flags = flagWords(store.flags(r));
    if (!flags.isEmpty()) line += QObject::tr(" · flags: %1").arg(flags.join(QStringLiteral(", ")));
    return line;
}

ProfilePage::ProfilePage(QWidget* parent)
    : QWidget(parent), chart_(new charts::ChartView(this)), scores_(new QLabel(this)) {
    chart_->setObjectName(QStringLiteral("profileChart"));
    chart_->setToolTip(
        tr("Yes answers per band for the takers selected in the class table; "
           "the grey band is the class mean with one standard deviation either side"));
    scores_->setObjectName(QStringLiteral("profileScores"));
    scores_->setWordWrap(true);
    scores_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont big = scores_->font();
    // One and a quarter times the base size: 10 pt becomes 12.5 pt.
    big.setPointSizeF(big.pointSizeF() * 1.25);
    scores_->setFont(big);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chart_, 1);
    layout->addWidget(scores_);
}

void ProfilePage::show(const RecordStore& store, const ClassStats& stats, const std::vector<std::size_t>& records) {
    const charts::BarChartData data = profileChart(store, stats, records);
    // data is captured by value, so the painter stays usable after show returns and can repaint at
    // any size.
    chart_->setPainter([data](QPainter& p, const QRectF& area, const charts::ChartFonts& fonts) {
        charts::paintBarChart(p, area, data, fonts);
    });
    // With no taker or several takers chosen, the label is emptied and hidden.
    scores_->setText(records.size() == 1 ? scoresLine(store, records.front()) : QString());
    scores_->setVisible(records.size() == 1);
}

}  // namespace qvox::workbench
