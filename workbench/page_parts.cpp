/*
 * Two small factories that give every tab's tables and splitters the same setup; each creates its
 * widget under the given parent.
 */
#include "workbench/page_parts.h"

#include <QHeaderView>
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
    // Fixed rows of font height plus 8 pixels keep every row the same height, whatever its cells
    // hold.
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 8);
    if (!tip.isEmpty()) t->setToolTip(tip);
    return t;
}

QSplitter* splitPair(Qt::Orientation orientation, QWidget* parent, QWidget* first, QWidget* second, int firstStretch,
                     int secondStretch) {
    auto* split = new QSplitter(orientation, parent);
    split->addWidget(first);
    split->addWidget(second);
    // Stretch factors share any extra space in proportion. Example: 3 and 1 give the first widget
    // three quarters of it.
    split->setStretchFactor(0, firstStretch);
    split->setStretchFactor(1, secondStretch);
    return split;
}

}  // namespace qvox::workbench
