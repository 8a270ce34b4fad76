#include "reports/page_writer.h"

#include <QFontMetricsF>
#include <algorithm>

#include "reports/charts/chart_style.h"

namespace qvox::reports {

PageWriter::PageWriter(QPainter& p, const QRectF& page, double point)
    : p_(p), page_(page), point_(point), y_(page.top()), family_(charts::pageFontFamily()) {}

QFont PageWriter::font(double size, bool bold) const {
    QFont f(family_);
    f.setPixelSize(std::max(1, static_cast<int>(size * point_)));
    f.setBold(bold);
    return f;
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
    y_ += used.height() + size * point_ * 0.3;
}

void PageWriter::space(double points) {
    y_ += points * point_;
}

void PageWriter::table(const std::vector<QStringList>& rows, const std::vector<double>& widths,
                       const std::vector<bool>& alignRight, double size) {
    const QFont plain = font(size, false);
    const QFont bold = font(size, true);
    const double rowHeight = QFontMetricsF(plain).height() * 1.35;
    const double pad = size * point_ * 0.4;
    // A left-aligned column after a right-aligned one gets more room, so that
    // "f" and "Flags" never read as one word.
    auto leftPad = [&](std::size_t c) {
        const bool right = c < alignRight.size() && alignRight[c];
        const bool afterRight = c > 0 && c - 1 < alignRight.size() && alignRight[c - 1];
        return !right && afterRight ? 3 * pad : pad;
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        p_.setFont(r == 0 ? bold : plain);
        // Long texts wrap in their cell; nothing is cut short.
        double height = rowHeight;
        double x = page_.left();
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const double w = widths[c] * page_.width();
            const QRectF cell(x + leftPad(c), y_, w - pad - leftPad(c), 1e6);
            const QRectF used =
                p_.boundingRect(cell, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, rows[r].value(static_cast<qsizetype>(c)));
            height = std::max(height, used.height() + rowHeight - QFontMetricsF(p_.font()).height());
            x += w;
        }
        if (r % 2 == 0 && r > 0) p_.fillRect(QRectF(page_.left(), y_, page_.width(), height), QColor(242, 242, 242));
        p_.setPen(Qt::black);
        x = page_.left();
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const double w = widths[c] * page_.width();
            const QString text = rows[r].value(static_cast<qsizetype>(c));
            const QRectF cell(x + leftPad(c), y_, w - pad - leftPad(c), height);
            const bool right = c < alignRight.size() && alignRight[c];
            p_.drawText(cell, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextWordWrap, text);
            x += w;
        }
        y_ += height;
        if (r == 0) {
            p_.setPen(QPen(Qt::black, point_ * 0.6));
            p_.drawLine(QPointF(page_.left(), y_), QPointF(page_.right(), y_));
        }
    }
    y_ += size * point_ * 0.6;
}

void PageWriter::block(double height, const std::function<void(QPainter&, const QRectF&)>& draw) {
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
    const QRectF line(page_.left(), page_.bottom() - h, page_.width(), h);
    p_.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, left);
    p_.drawText(line, Qt::AlignRight | Qt::AlignVCenter, right);
}

double PageWriter::remaining() const {
    return (page_.bottom() - y_) / point_;
}

}  // namespace qvox::reports
