// Pieces the workbench's tabs are built from, so that their tables look and
// behave alike and their splits are set up one way.
#pragma once

#include <QAbstractItemView>
#include <QString>
#include <QStringList>

class QComboBox;
class QScrollArea;
class QSplitter;
class QTableWidget;
class QWidget;

namespace qvox::workbench {

// A read-only table with the given column headers, no row numbers, rows of
// the font's height, and the last column filling the width.
QTableWidget* readOnlyTable(QWidget* parent, const QString& name, const QStringList& headers, const QString& tip = {},
                            QAbstractItemView::SelectionBehavior selection = QAbstractItemView::SelectItems);

// Two widgets split along orientation, sharing the space as first : second.
QSplitter* splitPair(Qt::Orientation orientation, QWidget* parent, QWidget* first, QWidget* second, int firstStretch,
                     int secondStretch);

// A row of panels side by side in a scroll area (not yet in a layout): the
// panels fill the page's height, never shrink below their minimum width, and
// more than fit scroll sideways. Panels go into row's layout.
struct PanelRow {
    QScrollArea* scroll;
    QWidget* row;
};
PanelRow panelRow(QWidget* parent, const QString& name);

// A hidden row with a labelled chooser at its left, for a page that offers a
// choice only when there is one; returns the row, its chooser in `chooser`.
QWidget* choiceRow(QWidget* parent, const QString& label, const QString& name, const QString& tip, QComboBox*& chooser);

}  // namespace qvox::workbench
