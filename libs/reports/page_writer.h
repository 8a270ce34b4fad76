// A cursor down a printed page: headings, paragraphs, tables of text and
// charts, one below the other, in sizes given in points so that a page reads
// the same on any printer's resolution.
#pragma once

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace qvox::reports {

// The height in points table() gives each row (the header first) on a page
// `width` points wide, set before any page is painted: a report can break a
// long table where its pages end, however many of its rows wrap.
std::vector<double> tableRowHeights(const std::vector<QStringList>& rows, const std::vector<double>& widths,
                                    const std::vector<bool>& alignRight, double size, double width);

class PageWriter {
public:
    PageWriter(QPainter& p, const QRectF& page, double point);

    void heading(const QString& text, double size = 18);
    void paragraph(const QString& text, double size = 11, bool bold = false, QColor color = Qt::black);
    void space(double points);
    // A table: the first row is the header; alignRight marks numeric columns;
    // widths are shares of the page width and add up to 1.
    void table(const std::vector<QStringList>& rows, const std::vector<double>& widths,
               const std::vector<bool>& alignRight, double size = 10);
    // Gives the painter a box of `height` points across the page.
    void block(double height, const std::function<void(QPainter&, const QRectF&)>& draw);
    // The line at the foot of the page.
    void footer(const QString& left, const QString& right);

    // What paragraph() and table() would take, in points, painting nothing:
    // a page can size a chart to leave room for the text below it.
    double paragraphHeight(const QString& text, double size = 11, bool bold = false) const;
    double tableHeight(const std::vector<QStringList>& rows, const std::vector<double>& widths,
                       const std::vector<bool>& alignRight, double size = 10) const;
    double footerHeight() const;

    double remaining() const;  // points left on the page
    double point() const noexcept { return point_; }

private:
    QFont font(double size, bool bold) const;

    QPainter& p_;
    QRectF page_;
    double point_;
    double y_;
    QString family_;
};

}  // namespace qvox::reports
