/*
 * Draws a page from top to bottom. PageWriter keeps a cursor y_ in device units; each heading,
 * paragraph, table or block draws at the cursor and then moves it down. Sizes are given in points
 * and scaled by point_. The measuring methods answer in points without drawing, so a page can plan
 * how much room its charts get before the tables under them are drawn. Row heights come from one
 * shared helper, so tableRowHeights, which measures at the PDF's 300 dots per inch without a
 * painter, breaks tables into pages the same way table draws them.
 */
#include "reports/page_writer.h"

#include <QFontMetricsF>
#include <algorithm>

#include "reports/charts/chart_style.h"

namespace qvox::reports {

namespace {

// A left-aligned column after a right-aligned one gets more room, so that
// "f" and "Flags" never read as one word.
double cellLeftPad(const std::vector<bool>& alignRight, std::size_t c, double pad) {
    // Example: at 9 points the pad is 3.6 points, so a left-aligned column after a right-aligned
    // one starts 10.8 points in.
    const bool right = c < alignRight.size() && alignRight[c];
    const bool afterRight = c > 0 && c - 1 < alignRight.size() && alignRight[c - 1];
    return !right && afterRight ? 3 * pad : pad;
}

QFont pageFont(const QString& family, double size, bool bold, double point) {
    QFont f(family);
    // The pixel size is points times device units per point, rounded down and at least 1. Example:
    // 9 points at 300 dpi give 37 pixels.
    f.setPixelSize(std::max(1, static_cast<int>(size * point)));
    f.setBold(bold);
    return f;
}

// Each row's height in device units, its cells set in `bold` (the header)
// or `plain` across `pageWidth`: long texts wrap in their cell.
std::vector<double> rowHeights(const QFontMetricsF& plain, const QFontMetricsF& bold,
                               const std::vector<QStringList>& rows, const std::vector<double>& widths,
                               const std::vector<bool>& alignRight, double size, double point, double pageWidth) {
    // Every row is at least 1.35 line heights; a cell's extra wrapped lines add to that.
    const double rowHeight = plain.height() * 1.35;
    const double pad = size * point * 0.4;
    std::vector<double> heights;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const QFontMetricsF& metrics = r == 0 ? bold : plain;
        double height = rowHeight;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const double w = widths[c] * pageWidth;
            const double left = cellLeftPad(alignRight, c, pad);
            // The cell's width leaves out both paddings, as table draws it, and its height is left
            // open so the text can wrap as far as it needs.
            const QRectF cell(0, 0, w - pad - left, 1e6);
            const QRectF used = metrics.boundingRect(cell, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                                     rows[r].value(static_cast<qsizetype>(c)));
            // Example: a cell wrapping to three lines needs three line heights plus the 0.35 line
            // of spacing a one-line row has.
            height = std::max(height, used.height() + rowHeight - metrics.height());
        }
        heights.push_back(height);
    }
    return heights;
}

}  // namespace

std::vector<double> tableRowHeights(const std::vector<QStringList>& rows, const std::vector<double>& widths,
                                    const std::vector<bool>& alignRight, double size, double width) {
    // Measured as the PDF sets them, at 300 dots per inch.
    constexpr double point = 300.0 / 72.0;
    const QString family = charts::pageFontFamily();
    std::vector<double> heights =
        rowHeights(QFontMetricsF(pageFont(family, size, false, point)), QFontMetricsF(pageFont(family, size, true, point)),
                   rows, widths, alignRight, size, point, width * point);
    // Widths go in as points times point, and heights come back divided by it, so callers work in
    // points.
    for (double& h : heights) h /= point;
    return heights;
}

// The cursor starts at the top of the printable area.
PageWriter::PageWriter(QPainter& p, const QRectF& page, double point)
    : p_(p), page_(page), point_(point), y_(page.top()), family_(charts::pageFontFamily()) {}

QFont PageWriter::font(double size, bool bold) const {
    return pageFont(family_, size, bold, point_);
}

void PageWriter::heading(const QString& text, double size) {
    paragraph(text, size, true);
}

void PageWriter::paragraph(const QString& text, double size, bool bold, QColor color) {
    const QFont f = font(size, bold);
    p_.setFont(f);
    p_.setPen(color);
    const QRectF box(page_.left(), y_, page_.width(), page_.bottom() - y_);
    const QRectF used = p_.boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    p_.drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    // Moves the cursor by the wrapped text's height plus a gap of 0.3 of the font size.
    y_ += used.height() + size * point_ * 0.3;
}

void PageWriter::space(double points) {
    y_ += points * point_;
}

void PageWriter::table(const std::vector<QStringList>& rows, const std::vector<double>& widths,
                       const std::vector<bool>& alignRight, double size) {
    const QFont plain = font(size, false);
    const QFont bold = font(size, true);
    const double pad = size * point_ * 0.4;
    const auto leftPad = [&](std::size_t c) { return cellLeftPad(alignRight, c, pad); };
    // Long texts wrap in their cell; nothing is cut short.
    const std::vector<double> heights =
        rowHeights(QFontMetricsF(plain, p_.device()), QFontMetricsF(bold, p_.device()), rows, widths, alignRight, size,
                   point_, page_.width());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        p_.setFont(r == 0 ? bold : plain);
        const double height = heights[r];
        // Every second body row, starting from the second, gets a light grey band; the header and
        // the first body row get none.
        if (r % 2 == 0 && r > 0) p_.fillRect(QRectF(page_.left(), y_, page_.width(), height), QColor(242, 242, 242));
        p_.setPen(Qt::black);
        double x = page_.left();
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const double w = widths[c] * page_.width();
            const QString text = rows[r].value(static_cast<qsizetype>(c));
            const QRectF cell(x + leftPad(c), y_, w - pad - leftPad(c), height);
            const bool right = c < alignRight.size() && alignRight[c];
            p_.drawText(cell, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextWordWrap, text);
            x += w;
        }
        y_ += height;
        // A 0.6-point rule is drawn under the header row.
        if (r == 0) {
            p_.setPen(QPen(Qt::black, point_ * 0.6));
            p_.drawLine(QPointF(page_.left(), y_), QPointF(page_.right(), y_));
        }
    }
    // This is the same trailing gap tableHeight adds, so the measured and drawn heights agree.
    y_ += size * point_ * 0.6;
}

void PageWriter::block(double height, const std::function<void(QPainter&, const QRectF&)>& draw) {
    // The height is given in points and cut at the page's bottom. The cursor moves by the box's
    // height plus 6 points.
    const QRectF box(page_.left(), y_, page_.width(), std::min(height * point_, page_.bottom() - y_));
    p_.save();
    draw(p_, box);
    p_.restore();
    y_ += box.height() + 6 * point_;
}

void PageWriter::footer(const QString& left, const QString& right) {
    const QFont f = font(8, false);
    p_.setFont(f);
    p_.setPen(QColor(90, 90, 90));
    const double h = QFontMetricsF(f).height();
    // The footer sits on the page's bottom line and does not move the cursor, so it can be drawn
    // after the page's content.
    const QRectF line(page_.left(), page_.bottom() - h, page_.width(), h);
    p_.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, left);
    p_.drawText(line, Qt::AlignRight | Qt::AlignVCenter, right);
}

double PageWriter::paragraphHeight(const QString& text, double size, bool bold) const {
    const QRectF box(page_.left(), 0, page_.width(), 1e6);
    const QRectF used = QFontMetricsF(font(size, bold), p_.device())
                            .boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    // The result is in points and includes the gap paragraph adds after the text.
    return (used.height() + size * point_ * 0.3) / point_;
}

double PageWriter::tableHeight(const std::vector<QStringList>& rows, const std::vector<double>& widths,
                               const std::vector<bool>& alignRight, double size) const {
    const std::vector<double> heights =
        rowHeights(QFontMetricsF(font(size, false), p_.device()), QFontMetricsF(font(size, true), p_.device()), rows,
                   widths, alignRight, size, point_, page_.width());
    // Starts with the trailing gap table adds after its last row.
    double total = size * point_ * 0.6;
    for (const double h : heights) total += h;
    return total / point_;
}

double PageWriter::footerHeight() const {
    return QFontMetricsF(font(8, false), p_.device()).height() / point_;
}

// The points between the cursor and the page's bottom; negative once the content has run past it.
double PageWriter::remaining() const {
    return (page_.bottom() - y_) / point_;
}

}  // namespace qvox::reports
