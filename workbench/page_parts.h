// Pieces the workbench's tabs are built from, so that their tables look and
// behave alike and their splits are set up one way.
#pragma once

#include <QAbstractItemView>
#include <QString>
#include <QStringList>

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

}  // namespace qvox::workbench
