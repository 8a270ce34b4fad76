#include "artwork.h"

#include <QPainter>

namespace qvox::artwork {
namespace {

const QColor kNavy(0, 0, 128);
const QColor kSilver(192, 192, 192);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);

// Six bars of rising height, as the band gauges look at the end of a good test.
void drawBars(QPainter& p, const QRect& box, int bars, const QColor& fill) {
    const int step = box.width() / bars;
    for (int i = 0; i < bars; ++i) {
        const int h = box.height() * (i + 2) / (bars + 1);
        p.fillRect(QRect(box.left() + i * step, box.bottom() - h + 1, step - 1, h), fill);
    }
}

}  // namespace

QImage logo() {
    QImage img(92, 20, QImage::Format_RGB888);
    img.fill(kSilver);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(0, 0, 92, 20), kNavy);
    drawBars(p, QRect(3, 3, 24, 14), 6, kYellow);
    // The window font's face and size: a size of its own would cost another
    // font engine at start-up.
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kSilver);
    p.drawText(QRect(30, 0, 60, 20), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("yes/no"));
    return img;
}

QImage icon() {
    QImage art(32, 32, QImage::Format_RGB32);
    art.fill(kNavy);
    {
        QPainter p(&art);
        p.fillRect(QRect(2, 2, 28, 28), kSilver);
        drawBars(p, QRect(5, 6, 22, 20), 6, kNavy);
        p.fillRect(QRect(5, 26, 22, 2), kRed);
    }
    // The desktop's 16 standard colours.
    const QList<QRgb> palette = {
        qRgb(0, 0, 0),     qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),   qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),   qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    return art.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
}

QString footerLine() {
    return QStringLiteral("  ") + QLatin1String(kFooterCredit) + QString(80, u' ') +
           QLatin1String(kFooterNotice) + QStringLiteral("  ");
}

}  // namespace qvox::artwork
