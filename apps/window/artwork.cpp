#include "window/artwork.h"

#include <QPainter>

#include "window/components/style.h"

namespace qvox::window::artwork {
namespace {

using namespace components::style;

// Six bars of rising height, as the band gauges look at the end of a good test.
void drawBars(QPainter& p, const QRect& box, int bars, QRgb fill) {
    const int step = box.width() / bars;
    for (int i = 0; i < bars; ++i) {
        const int h = box.height() * (i + 2) / (bars + 1);
        p.fillRect(QRect(box.left() + i * step, box.bottom() - h + 1, step - 1, h), QColor(fill));
    }
}

}  // namespace

QImage logo() {
    QImage img(92, 20, QImage::Format_RGB888);
    img.fill(QColor(kSilver));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(0, 0, 92, 20), QColor(kNavy));
    drawBars(p, QRect(3, 3, 24, 14), 6, kYellow);
    // The window font's face and size: a size of its own would cost another
    // font engine at start-up.
    p.setFont(windowFont());
    p.setPen(QColor(kSilver));
    p.drawText(QRect(30, 0, 60, 20), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("yes/no"));
    return img;
}

QImage icon() {
    QImage art(32, 32, QImage::Format_RGB32);
    art.fill(QColor(kNavy));
    {
        QPainter p(&art);
        p.fillRect(QRect(2, 2, 28, 28), QColor(kSilver));
        drawBars(p, QRect(5, 6, 22, 20), 6, kNavy);
        p.fillRect(QRect(5, 26, 22, 2), QColor(kRed));
    }
    // The desktop's 16 standard colours.
    const QList<QRgb> palette = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    return art.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
}

QString footerLine() {
    return QStringLiteral("  ") + QLatin1String(kFooterCredit) + QString(80, u' ') + QLatin1String(kFooterNotice) +
           QStringLiteral("  ");
}

}  // namespace qvox::window::artwork
