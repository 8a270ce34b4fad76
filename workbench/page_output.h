// Pages drawn by a function, sent to a PDF file or to a printer: the taker
// and class reports and the paper form all go out this way.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QPainter;
class QPrinter;
class QRectF;
class QWidget;

namespace qvox::workbench {

struct PagedDocument {
    QString title;
    int pages = 1;
    // Draws page `index` (from 0) into `page`, the printable area in device
    // units; `point` is the size of a typographic point in those units.
    std::function<void(QPainter& p, const QRectF& page, int index, double point)> paint;
};

// Writes the PDF whole or not at all. Returns an empty string, or the reason.
QString writePdf(const QString& path, const PagedDocument& document);

// Asks for a printer with the system's print dialog, then prints (printTo).
// Returns an empty text when printed or cancelled, or the reason it failed.
QString printDocument(QWidget* parent, const PagedDocument& document, const QStringList& readOnly);

// Prints on a printer set up by the dialog. Printing to a file writes the
// PDF whole or not at all, as writePdf does, and refuses a path in readOnly
// (the files the window has open).
QString printTo(QPrinter& printer, const PagedDocument& document, const QStringList& readOnly);

}  // namespace qvox::workbench
