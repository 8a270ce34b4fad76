/*
 * Builds a paper vocabulary form as a PagedDocument: page 0 is the form a taker fills in, and page
 * 1, only when the key is asked for, is the scoring key. paperForm copies the items into a shared
 * vector that the paint callback captures, so the document stays usable after the caller's vector
 * is gone. Each page runs the same path: drawHeader returns the millimetre where the items may
 * start, drawItemGrid lays the items down three columns with a page-specific lambda drawing the
 * cells right of each word, and drawFooter writes the line at the foot. All geometry is in
 * millimetres on a 210 × 297 mm page, converted by Page into device units from the point size
 * given at paint time.
 */
#include "reports/paper_form.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <memory>

#include "engine/codepage.h"
#include "reports/charts/chart_style.h"
#include "engine/version.h"
#include "reports/pdf_file.h"

namespace qvox::reports {
namespace {

// Three columns of 40 give 120 slots; items past the 120th are never drawn, and a shorter list
// simply stops the grid early.
constexpr int kColumns = 3;
constexpr int kRowsPerColumn = 40;
constexpr double kMarginMm = 14;

// Millimetres on the page, in the device's units (point: one typographic
// point in those units).
class Page {
public:
    // One millimetre is 72 / 25.4 ≈ 2.835 typographic points; with point = 2 device units, unit_
    // is 5.67, so mm(10) is 56.7 units.
    explicit Page(double point) : unit_(point * 72 / 25.4) {}
    double mm(double value) const { return value * unit_; }
    QRectF rect(double x, double y, double w, double h) const { return {mm(x), mm(y), mm(w), mm(h)}; }

private:
    double unit_;
};

QFont font(double points, bool bold = false) {
    // The family comes from the chart style, so the form matches the reports; the SansSerif hint
    // picks a fallback when that family is not installed.
    QFont f(charts::pageFontFamily());
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QString wordText(const results::FormItem& item) {
    // Words are stored in the word file's code page and must pass through UTF-8 before Qt can show
    // them.
    return QString::fromStdString(codepage::toUtf8(item.word));
}

// Title and the blanks for the taker; returns where the items may begin (mm).
double drawHeader(QPainter& p, const Page& page, double width, const QString& title, std::int32_t code, bool blanks) {
    // Title and form code share one 9 mm band at the top margin, the title on the left and the
    // code on the right. The returned top is 14 + 12 = 26 mm without blanks, and 14 + 12 + 11 + 12
    // = 49 mm with them.
    double y = kMarginMm;
    p.setFont(font(16, true));
    p.drawText(page.rect(kMarginMm, y, width, 9), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setFont(font(13, true));
    p.drawText(page.rect(kMarginMm, y, width, 9), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Form %1").arg(code));
    y += 12;
    if (blanks) {
        p.setFont(font(11));
        const double lineY = y + 6;
        p.drawText(page.rect(kMarginMm, y, 20, 7), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Name"));
        // The name line runs from 13 to 112 mm past the margin; the date label starts at 118 mm,
        // and its line starts 12 mm after that and runs to the right margin.
        p.drawLine(QPointF(page.mm(kMarginMm + 13), page.mm(lineY)), QPointF(page.mm(kMarginMm + 112), page.mm(lineY)));
        p.drawText(page.rect(kMarginMm + 118, y, 20, 7), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Date"));
        p.drawLine(QPointF(page.mm(kMarginMm + 130), page.mm(lineY)),
                   QPointF(page.mm(kMarginMm + width), page.mm(lineY)));
        y += 11;
        p.setFont(font(10));
        // The instructions are wrapped inside a 10 mm box, so a longer text would be clipped or
        // overlap the grid that starts 12 mm lower.
        p.drawText(page.rect(kMarginMm, y, width, 10), Qt::AlignLeft | Qt::TextWordWrap,
                   QStringLiteral("For each item, tick yes if you know it as an English word and no if you do not. "
                                  "Some items are not real words: answer no to those. Answer every item."));
        y += 12;
    }
    return y;
}

void drawFooter(QPainter& p, const Page& page, double width, double pageHeight, const QString& text) {
    p.setFont(font(8));
    p.setPen(QColor(90, 90, 90));
    // With the 14 mm margin, the footer's 5 mm band sits at 297 − 14 + 2 = 285 mm. That is below
    // the grid's bottom at 281 mm.
    p.drawText(page.rect(kMarginMm, pageHeight - kMarginMm + 2, width, 5), Qt::AlignLeft | Qt::AlignVCenter, text);
    // The pen goes back to black because the callers keep drawing after the footer, and grey would
    // carry over into that drawing.
    p.setPen(Qt::black);
}

// Cells right of an item's word: a yes box and a no box, or the band.
struct Cell {
    double width;  // mm
    QString heading;
};

// The largest font from 11 down to 8 pt in which the word fits the width; a
// word too wide even at 8 pt (13 wide letters) is narrowed to fit, never cut.
QFont wordFont(const QPainter& p, const QString& word, double widthDevice) {
    // Sizes are tried in half-point steps (11, 10.5, … 8), and each is measured with the painter's
    // device metrics, so the fit holds at the output resolution. If the loop falls through, f is
    // left at 8 pt. Example: a word measuring 60 units at 8 pt in a 48-unit box gets a stretch of
    // 100 × 48 / 60 = 80.
    QFont f = font(11);
    double width = 0;
    for (double points = 11; points >= 8; points -= 0.5) {
        f.setPointSizeF(points);
        width = QFontMetricsF(f, p.device()).horizontalAdvance(word);
        if (width <= widthDevice) return f;
    }
    // The lower bound of 1 keeps the stretch a positive percentage even when the word is far wider
    // than the box.
    f.setStretch(std::max(1, static_cast<int>(100 * widthDevice / width)));
    return f;
}

// The 120 items in three columns of 40, read down each column. drawCells
// draws an item's cells from x on; every other group of five rows is shaded
// to keep the eye on its line.
template <class DrawCells>
void drawItemGrid(QPainter& p, const Page& page, double top, double width, double bottom,
                  const std::vector<results::FormItem>& items, const std::vector<Cell>& cells, DrawCells drawCells) {
    constexpr double kGap = 6, kNumber = 9, kWordStart = 11, kHeading = 6;
    // The page width is 210 − 28 = 182 mm, so each column is (182 − 12) / 3 ≈ 56.67 mm. The word
    // gets what the number, its gap and the cells leave: with the form's two 10 mm boxes that is
    // 56.67 − 11 − 20 − 1 ≈ 24.67 mm.
    const double columnWidth = (width - kGap * (kColumns - 1)) / kColumns;
    double cellsWidth = 0;
    for (const Cell& cell : cells) cellsWidth += cell.width;
    const double wordWidth = columnWidth - kWordStart - cellsWidth - 1;
    // The 40 rows share the height left under the column heading. On the form, with top 49 and
    // bottom 281, each row is (281 − 49 − 6) / 40 = 5.65 mm.
    const double rowHeight = (bottom - top - kHeading) / kRowsPerColumn;
    for (int column = 0; column < kColumns; ++column) {
        const double x = kMarginMm + column * (columnWidth + kGap);
        // The cells are pushed against the column's right edge, so each lambda receives the same x
        // for every row of a column.
        const double cellsX = x + columnWidth - cellsWidth;
        p.setFont(font(8.5, true));
        p.drawText(page.rect(x, top, kNumber, kHeading), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("#"));
        p.drawText(page.rect(x + kWordStart, top, wordWidth, kHeading), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("word"));
        double cellX = cellsX;
        for (const Cell& cell : cells) {
            p.drawText(page.rect(cellX, top, cell.width, kHeading), Qt::AlignCenter, cell.heading);
            cellX += cell.width;
        }
        for (int row = 0; row < kRowsPerColumn; ++row) {
            // Items are read down each column: slot 40 is the first row of the second column.
            const std::size_t index = static_cast<std::size_t>(column * kRowsPerColumn + row);
            // This returns rather than breaks, since every later slot has a larger index and would
            // also be past the end.
            if (index >= items.size()) return;
            const double y = top + kHeading + row * rowHeight;
            // Rows 5–9, 15–19, 25–29 and 35–39 of each column are shaded.
            if ((row / 5) % 2 == 1) p.fillRect(page.rect(x, y, columnWidth, rowHeight), QColor(236, 236, 236));
            p.setFont(font(9));
            p.drawText(page.rect(x, y, kNumber, rowHeight), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(items[index].position));
            const QString word = wordText(items[index]);
            // The font is chosen for each word, so one long word shrinks without changing the size
            // of its neighbours.
            p.setFont(wordFont(p, word, page.mm(wordWidth)));
            p.drawText(page.rect(x + kWordStart, y, wordWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, word);
            drawCells(cellsX, y, rowHeight, items[index]);
        }
    }
}

void drawFormPage(QPainter& p, const Page& page, double width, double height, std::int32_t code,
                  const std::vector<results::FormItem>& items) {
    const double top = drawHeader(p, page, width, QStringLiteral("Vocabulary test"), code, true);
    // The boxes are 3.8 mm squares, each centred in its 10 mm cell ((10 − 3.8) / 2 = 3.1 mm
    // inset). The pen width is converted to device units so the line stays 0.25 mm at any
    // resolution.
    const double box = 3.8;
    QPen pen(Qt::black);
    pen.setWidthF(page.mm(0.25));
    // The grid stops 2 mm above the bottom margin, which keeps the last row clear of the footer
    // band at 285 mm.
    drawItemGrid(p, page, top, width, height - kMarginMm - 2, items,
                 {{10, QStringLiteral("yes")}, {10, QStringLiteral("no")}},
                 [&](double x, double y, double rowHeight, const results::FormItem&) {
                     // Saving and restoring keeps this pen and the white brush from reaching the
                     // next row's number and word text.
                     p.save();
                     p.setPen(pen);
                     // The white fill keeps each box blank on the grey shaded rows, so a tick
                     // stays easy to see.
                     p.setBrush(Qt::white);
                     for (int k = 0; k < 2; ++k)
                         p.drawRect(page.rect(x + 10 * k + (10 - box) / 2, y + (rowHeight - box) / 2, box, box));
                     p.restore();
                 });
    drawFooter(p, page, width, height,
               QStringLiteral("Q_Vox %1 \u00b7 form %2 \u00b7 120 items").arg(QString::fromLatin1(kVersion)).arg(code));
}

void drawKeyPage(QPainter& p, const Page& page, double width, double height, std::int32_t code,
                 const std::vector<results::FormItem>& items) {
    // The key page has no blanks, so its header ends at 26 mm. The how-to text gets a 16 mm box,
    // and the grid starts 17 mm lower.
    double top = drawHeader(p, page, width, QStringLiteral("Scoring key"), code, false);
    p.setFont(font(9.5));
    const QString howTo =
        QStringLiteral(
            "Pseudo-words are marked dark: yes to one of them is a false alarm. To score a form, type its "
            "answers in item "
            "order, y or n for each of the 120 items, and run:\n"
            "q_vox_results --score %1 --identity \"NAME\" --answers yynn\u2026 --append q_vox_dat.txt")
            .arg(code);
    p.drawText(page.rect(kMarginMm, top, width, 16), Qt::AlignLeft | Qt::TextWordWrap, howTo);
    top += 17;
    drawItemGrid(p, page, top, width, height - kMarginMm - 2, items, {{16, QStringLiteral("band")}},
                 [&](double x, double y, double rowHeight, const results::FormItem& item) {
                     const std::string_view name = results::bandName(item.level);
                     const QString band = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
                     // Level "0" marks a pseudo-word. Its band cell is filled dark, 14 mm wide
                     // inside the 16 mm cell, and written in white bold, so the false alarms stand
                     // out when a teacher checks a form by eye.
                     const bool pseudo = item.level == "0";
                     p.save();
                     if (pseudo) {
                         p.fillRect(page.rect(x + 1, y + 0.4, 14, rowHeight - 0.8), QColor(70, 70, 70));
                         p.setPen(Qt::white);
                     }
                     p.setFont(font(9, pseudo));
                     p.drawText(page.rect(x, y, 16, rowHeight), Qt::AlignCenter, band);
                     // The restore puts the pen back to black after a pseudo-word's white text.
                     p.restore();
                 });
    drawFooter(p, page, width, height,
               QStringLiteral("Q_Vox %1 \u00b7 scoring key of form %2 \u00b7 keep apart from the forms")
                   .arg(QString::fromLatin1(kVersion))
                   .arg(code));
}

}  // namespace

PagedDocument paperForm(std::int32_t code, const std::vector<results::FormItem>& items, bool withKey) {
    PagedDocument document;
    document.title = QStringLiteral("Vocabulary test, form %1").arg(code);
    // Any index other than 0 paints the key, so the page count alone decides whether the key
    // exists.
    document.pages = withKey ? 2 : 1;
    // The margins are zero because every page draws its own 14 mm margin in millimetres from the
    // sheet's corner.
    document.marginsMm = QMarginsF(0, 0, 0, 0);
    auto shared = std::make_shared<const std::vector<results::FormItem>>(items);
    // The page rectangle passed in is ignored: the layout always assumes a 210 × 297 mm sheet.
    document.paint = [code, shared](QPainter& p, const QRectF&, int index, double point) {
        const Page page(point);
        const double width = 210 - 2 * kMarginMm;
        const double height = 297;
        if (index == 0) drawFormPage(p, page, width, height, code, *shared);
        else drawKeyPage(p, page, width, height, code, *shared);
    };
    return document;
}

}  // namespace qvox::reports
