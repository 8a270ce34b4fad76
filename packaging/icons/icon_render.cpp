// Writes the program's icon, drawn in code for the window, as the files a
// desktop looks for: hicolor PNGs from 16 to 256 pixels and a scalable SVG,
// all from that one drawing so that the menu shows what the window shows.
//
//   qvox_icon_render OUTDIR NAME...
//
// gives OUTDIR/<S>x<S>/apps/NAME.png for every hicolor size S and
// OUTDIR/scalable/apps/NAME.svg, for each NAME.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>

#include "window/artwork.h"

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Nearest-neighbour scaling keeps the pixel art's hard edges at every size,
// as the SVG's crispEdges does; smoothing would blur the thin bars into grey.
// Each target pixel takes the source pixel under its centre, which keeps the
// gaps between the bars at 48 pixels where sampling at corners loses them.
QImage atSize(const QImage& art, int size) {
    const QImage source = art.convertToFormat(QImage::Format_RGB32);
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y) {
        const int sy = (2 * y + 1) * source.height() / (2 * size);
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, source.pixel((2 * x + 1) * source.width() / (2 * size), sy));
    }
    return image;
}

// One rectangle per run of same-coloured pixels on a row keeps the file small;
// crispEdges keeps the squares from blurring into each other at any size.
QByteArray svgOf(const QImage& art) {
    const QImage image = art.convertToFormat(QImage::Format_RGB32);
    QByteArray svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
               "viewBox=\"0 0 %1 %2\" shape-rendering=\"crispEdges\">\n")
               .arg(image.width())
               .arg(image.height())
               .toUtf8();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width();) {
            const QRgb colour = image.pixel(x, y);
            int run = 1;
            while (x + run < image.width() && image.pixel(x + run, y) == colour) ++run;
            svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"1\" fill=\"%4\"/>\n")
                       .arg(x)
                       .arg(y)
                       .arg(run)
                       .arg(QColor(colour).name())
                       .toUtf8();
            x += run;
        }
    }
    svg += "</svg>\n";
    return svg;
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: qvox_icon_render OUTDIR NAME...\n");
        return 2;
    }
    const QImage art = qvox::window::artwork::icon();
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        for (const int size : kSizes) {
            const QString folder = QStringLiteral("%1x%1/apps").arg(size);
            const QString path = out.filePath(QStringLiteral("%1/%2.png").arg(folder, name));
            if (!out.mkpath(folder) || !atSize(art, size).save(path, "PNG")) {
                std::fprintf(stderr, "qvox_icon_render: cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
        const QString path = out.filePath(QStringLiteral("scalable/apps/%1.svg").arg(name));
        if (!out.mkpath(QStringLiteral("scalable/apps")) || !write(path, svgOf(art))) {
            std::fprintf(stderr, "qvox_icon_render: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
