/*
 * Builds the shared widgets the workbench's tabs are made of: read-only tables, two-pane
 * splitters, sideways-scrolling rows of panels and hidden chooser rows. Each function creates its
 * widgets under the given parent and returns them outside any layout, so the caller places them.
 * The object names set here identify the widgets.
 */
#include "workbench/page_parts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>

namespace qvox::workbench {

QTableWidget* readOnlyTable(QWidget* parent, const QString& name, const QStringList& headers, const QString& tip,
                            QAbstractItemView::SelectionBehavior selection) {
    auto* t = new QTableWidget(parent);
    t->setObjectName(name);
    t->setColumnCount(static_cast<int>(headers.size()));
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(selection);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of the font's height plus 8 pixels, so a 16-pixel font gives
    // 24-pixel rows, and the user cannot drag them taller.
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 8);
    if (!tip.isEmpty()) t->setToolTip(tip);
    return t;
}

QSplitter* splitPair(Qt::Orientation orientation, QWidget* parent, QWidget* first, QWidget* second, int firstStretch,
                     int secondStretch) {
    auto* split = new QSplitter(orientation, parent);
    split->addWidget(first);
    split->addWidget(second);
    // Stretch factors share extra space in proportion: 2 and 1 give the first widget two thirds of
    // any growth.
    split->setStretchFactor(0, firstStretch);
    split->setStretchFactor(1, secondStretch);
    return split;
}

PanelRow panelRow(QWidget* parent, const QString& name) {
    auto* scroll = new QScrollArea(parent);
    // The row has no parent yet; setWidget below hands it to the scroll area, which then owns it.
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // SetMinimumSize keeps the row at least as wide as its panels' minimum widths, so the
    // resizable scroll area scrolls instead of squeezing the panels.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    scroll->setWidget(row);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return {scroll, row};
}

QWidget* choiceRow(QWidget* parent, const QString& label, const QString& name, const QString& tip, QComboBox*& chooser) {
    auto* row = new QWidget(parent);
    chooser = new QComboBox(row);
    chooser->setObjectName(name);
    chooser->setToolTip(tip);
    chooser->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* text = new QLabel(label, row);
    // The buddy makes the label's "&" key move focus to the chooser.
    text->setBuddy(chooser);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text);
    layout->addWidget(chooser);
    layout->addStretch(1);
    // The row starts hidden, and the caller shows it once there is a choice.
    row->hide();
    return row;
}

}  // namespace qvox::workbench
