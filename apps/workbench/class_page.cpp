/*
 * Builds the class tab out of ClassPanel widgets, each a bold title over a histogram ChartView and
 * two read-only tables, one with a row per score and one with a row per known flag.
 * ClassPage::show reads the chooser, asks setPanels for the panel count and layout it needs, and
 * fills each panel through ClassPanel::show. Side by side gives one narrow column panel per class,
 * after shareScale has brought their histograms to one scale. Any other choice gives a single wide
 * panel, for one class or for every record together.
 */
#include "workbench/class_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "reports/class_histogram.h"
#include "reports/score_texts.h"
#include "results/class_stats.h"
#include "results/number_text.h"
#include "workbench/chart_view.h"
#include "workbench/page_parts.h"

namespace qvox::workbench {

namespace {

// Cells carry no editable flag, so they can be selected but not typed into; numbers align right
// and text aligns left.
QTableWidgetItem* cell(const QString& text, bool numeric) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(numeric ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// A table that always shows all its rows.
void fitRows(QTableWidget* table) {
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // This assumes every row keeps the default height: a 30 px header, eight 22 px rows and a 1 px
    // frame give 30 + 176 + 2 = 208 px.
    const int height = table->horizontalHeader()->sizeHint().height() +
                       table->verticalHeader()->defaultSectionSize() * table->rowCount() + 2 * table->frameWidth();
    table->setFixedHeight(height);
}

// Panels side by side are never narrower than this: the score table's seven
// columns stay readable, and more classes than fit scroll sideways.
constexpr int kPanelWidth = 440;

}  // namespace

// Row counts are set here once, so show only replaces items. A column panel stacks its parts for
// side by side; otherwise the histogram and the tables share a splitter.
ClassPanel::ClassPanel(bool column, QWidget* parent)
    : QWidget(parent),
      title_(new QLabel(this)),
      histogram_(new ChartView(this)),
      scores_(readOnlyTable(this, QStringLiteral("scoreStatistics"),
                            {tr("Score"), tr("n"), tr("Mean"), tr("SD"), tr("Median"), tr("Min"), tr("Max")})),
      flags_(readOnlyTable(this, QStringLiteral("flagCounts"), {tr("Flag"), tr("Records")})),
      column_(column) {
    title_->setObjectName(QStringLiteral("classTitle"));
    // No word wrap: a label that wraps asks its panel for a height by its
    // width, and the page would take the charts' preferred heights, not fit them.
    QFont bold = title_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    title_->setFont(bold);
    histogram_->setObjectName(QStringLiteral("reports::adjustedHistogram"));
    histogram_->setToolTip(tr("How many takers reached each range of adjusted scores"));
    scores_->setToolTip(tr("Every score over the records; scores undefined for a record are left out of its n"));
    flags_->setToolTip(tr("How many records carry each flag"));
    // show writes each score to the row of its enum value, so this count has to cover every score
    // in scoreTable.
    scores_->setRowCount(static_cast<int>(results::kScoreCount));
    flags_->setRowCount(static_cast<int>(reports::knownFlags().size()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(column ? 4 : 0, 0, column ? 4 : 0, 0);
    layout->addWidget(title_);
    if (column) {
        // The panels share the page's height: the histogram and the score
        // table grow with it (the table shows raw, adjusted, hits and false
        // alarms at the least, and scrolls for the rest), the flag counts
        // are always shown whole.
        histogram_->setMinimumHeight(160);
        scores_->setMinimumHeight(scores_->horizontalHeader()->sizeHint().height() +
                                  scores_->verticalHeader()->defaultSectionSize() * 4 + 2 * scores_->frameWidth());
        // The cap is all rows, so height beyond what the table needs goes to the histogram rather
        // than to empty table space.
        scores_->setMaximumHeight(scores_->horizontalHeader()->sizeHint().height() +
                                  scores_->verticalHeader()->defaultSectionSize() * scores_->rowCount() +
                                  2 * scores_->frameWidth());
        fitRows(flags_);
        // Minimum and maximum are in the class's own view; beside each other
        // the classes compare by n, mean, SD and median without a scroll bar.
        scores_->setColumnHidden(5, true);
        scores_->setColumnHidden(6, true);
        // Height is split 5 to 4 between the histogram and the scores; the flag table has no
        // stretch and keeps its fixed height.
        layout->addWidget(histogram_, 5);
        layout->addWidget(scores_, 4);
        layout->addWidget(flags_);
        setMinimumWidth(kPanelWidth);
    } else {
        auto* tables = new QWidget(this);
        auto* tableLayout = new QVBoxLayout(tables);
        tableLayout->setContentsMargins(0, 0, 0, 0);
        tableLayout->addWidget(scores_, 3);
        tableLayout->addWidget(flags_, 2);
        auto* split = splitPair(Qt::Horizontal, this, histogram_, tables, 3, 2);
        // These are only the starting widths; the user can drag the splitter between them.
        split->setSizes({660, 540});
        layout->addWidget(split, 1);
    }
}

void ClassPanel::show(const QString& title, const results::ClassStats& stats, const reports::charts::HistogramData& histogram) {
    title_->setText(title);
    title_->setVisible(!title.isEmpty());
    // The lambda holds its own copy of the histogram, so the view can repaint after the caller's
    // data is gone.
    histogram_->setPainter([histogram](QPainter& p, const QRectF& area, const reports::charts::ChartFonts& fonts) {
        reports::charts::paintHistogram(p, area, histogram, fonts);
    });

    const results::ClassSummary& summary = stats.summary();
    for (const results::ScoreInfo& info : results::scoreTable()) {
        const reports::ScoreHeading column = reports::scoreHeading(info.score);
        const results::Distribution& d = summary.distribution(info.score);
        // One decimal count per score serves the mean, SD, median, min and max; n is always a
        // whole number.
        const int decimals = results::statisticDecimals(info);
        const int row = static_cast<int>(info.score);
        QTableWidgetItem* name = cell(column.name, false);
        name->setToolTip(column.tooltip);
        scores_->setItem(row, 0, name);
        scores_->setItem(row, 1, cell(QString::number(d.count()), true));
        scores_->setItem(row, 2, cell(reports::numberText(d.mean(), decimals), true));
        scores_->setItem(row, 3, cell(reports::numberText(d.sd(), decimals), true));
        scores_->setItem(row, 4, cell(reports::numberText(d.median(), decimals), true));
        scores_->setItem(row, 5, cell(reports::numberText(d.min(), decimals), true));
        scores_->setItem(row, 6, cell(reports::numberText(d.max(), decimals), true));
    }
    scores_->resizeColumnsToContents();

    const auto& flags = reports::knownFlags();
    for (std::size_t k = 0; k < flags.size(); ++k) {
        const int row = static_cast<int>(k);
        // value(0) takes the flag's first word, or an empty string when the list is empty; the
        // explanation below works the same way.
        flags_->setItem(row, 0, cell(reports::flagWords(flags[k]).value(0), false));
        flags_->setItem(row, 1, cell(QString::number(summary.flagged(flags[k])), true));
        flags_->item(row, 0)->setToolTip(reports::flagExplanations(flags[k]).value(0));
    }
    flags_->resizeColumnToContents(0);
}

ClassPage::ClassPage(QWidget* parent)
    : QWidget(parent),
      chooserRow_(choiceRow(this, tr("&Show:"), QStringLiteral("classChooser"),
                            tr("Each open file is a class: show them side by side, all together, or one alone"),
                            chooser_)) {
    // activated fires only when the user picks an item, not when show sets the index itself, so
    // refilling the chooser never calls back.
    connect(chooser_, &QComboBox::activated, this, [this] {
        if (changed_) changed_();
    });
    const PanelRow panels = panelRow(this, QStringLiteral("classPanels"));
    scroll_ = panels.scroll;
    row_ = panels.row;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chooserRow_);
    layout->addWidget(scroll_, 1);
    setPanels(1, false);
}

void ClassPage::setPanels(int count, bool columns) {
    // When the count and layout are unchanged, the existing panels stay, so a splitter the user
    // moved keeps its place across refreshes.
    if (panels() == count && columns_ == columns) return;
    for (ClassPanel* panel : panels_) delete panel;
    panels_.clear();
    columns_ = columns;
    // Panels are added in class order, so panels_[k] shows classes[k].
    for (int k = 0; k < count; ++k) {
        auto* panel = new ClassPanel(columns, row_);
        row_->layout()->addWidget(panel);
        panels_.push_back(panel);
    }
}

namespace {

QString classTitle(const reports::ClassPart& part) {
    const results::ClassStats& s = *part.stats;
    // For example "A · 12 records · 2 flagged left out · 3 retakes left out"; each of the last two
    // parts appears only when its count is above zero.
    QString title = part.name + QStringLiteral(" · ") +
                    (s.records() == 1 ? QObject::tr("1 record") : QObject::tr("%1 records").arg(s.records()));
    if (!s.leftOut().empty()) title += QStringLiteral(" · ") + QObject::tr("%1 flagged left out").arg(s.leftOut().size());
    if (s.filteredOut() > 0) title += QStringLiteral(" · ") + QObject::tr("%1 retakes left out").arg(s.filteredOut());
    return title;
}

}  // namespace

void ClassPage::show(const results::ClassStats& all, const std::vector<reports::ClassPart>& classes) {
    const bool several = classes.size() > 1;
    chooserRow_->setVisible(several);
    if (several) {
        // Keep the choice across refreshes; a class that went away falls back to side by side.
        QStringList items{tr("Each class side by side"), tr("All classes together")};
        for (const reports::ClassPart& part : classes) items << tr("Class %1").arg(part.name);
        QStringList now;
        for (int k = 0; k < chooser_->count(); ++k) now << chooser_->itemText(k);
        // The lists are compared as whole texts, so the chooser is refilled only when the classes
        // change. The old choice is then looked up by its text, and -1 becomes index 0.
        if (now != items) {
            const QString was = chooser_->currentText();
            chooser_->clear();
            chooser_->addItems(items);
            chooser_->setCurrentIndex(std::max(0, static_cast<int>(items.indexOf(was))));
        }
    }
    // With one class the chooser is hidden and its index is ignored: the single panel always shows
    // every record.
    const int choice = several ? chooser_->currentIndex() : Together;
    if (choice == SideBySide) {
        setPanels(static_cast<int>(classes.size()), true);
        std::vector<reports::charts::HistogramData> histograms;
        for (const reports::ClassPart& part : classes) histograms.push_back(reports::adjustedHistogram(*part.stats));
        // The histograms are scaled together before any panel gets one, so the panels read on the
        // same scales.
        reports::shareScale(histograms);
        for (std::size_t k = 0; k < classes.size(); ++k)
            panels_[k]->show(classTitle(classes[k]), *classes[k].stats, histograms[k]);
    } else if (choice >= FirstClass && static_cast<std::size_t>(choice - FirstClass) < classes.size()) {
        setPanels(1, false);
        const reports::ClassPart& part = classes[static_cast<std::size_t>(choice - FirstClass)];
        panels_[0]->show(classTitle(part), *part.stats, reports::adjustedHistogram(*part.stats));
    } else {
        setPanels(1, false);
        // With several classes the title reads "All classes together · N records". With one class
        // it starts empty and gets only the retakes part, without a leading separator; if that is
        // empty too, the label is hidden.
        QString title = several ? tr("All classes together · %1 records").arg(all.records()) : QString();
        if (all.filteredOut() > 0)
            title += (title.isEmpty() ? QString() : QStringLiteral(" · ")) + tr("%1 retakes left out").arg(all.filteredOut());
        panels_[0]->show(title, all, reports::adjustedHistogram(all));
    }
}

}  // namespace qvox::workbench
