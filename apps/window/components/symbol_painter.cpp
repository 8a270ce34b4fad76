#include "window/components/symbol_painter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <algorithm>
#include <array>
#include <optional>

#include "window/components/symbol_codes.h"

namespace qvox::window::components::symbols {

QString toQString(std::string_view codes) {
    QString out;
    for (char c : codes) {
        const Metrics* m = find(c);
        const char32_t u = m ? m->picture : U'\uFFFD';
        out.append(QString::fromUcs4(&u, 1));
    }
    return out;
}

namespace {

// Of its cell, a picture may fill this share of the width and of the height;
// the rest keeps neighbouring pictures apart and off the cell's edges.
constexpr qreal kFillWidth = 0.92;
constexpr qreal kFillHeight = 0.84;

// The window shows symbols at six heights. They are drawn as the outlines of
// one Symbola face, scaled, rather than through a font engine per size: that
// would cost start-up time and memory for a dozen pictures.
class Face {
public:
    Face() {
        QFont font(QStringLiteral("Symbola"));
        font.setPixelSize(100);
        font.setHintingPreference(QFont::PreferNoHinting);
        raw_ = QRawFont::fromFont(font);
    }

    const QRawFont& raw() const { return raw_; }

    // The picture's outline, moved so that its ink box starts at (0, 0).
    const QPainterPath& outline(char code) {
        std::optional<QPainterPath>& slot = outlines_[static_cast<unsigned char>(code)];
        if (!slot) {
            slot.emplace();
            const QList<quint32> index = raw_.glyphIndexesForString(toQString(std::string_view(&code, 1)));
            if (find(code) && !index.isEmpty()) {
                const QPainterPath path = raw_.pathForGlyph(index.first());
                *slot = path.translated(-path.boundingRect().topLeft());
            }
        }
        return *slot;
    }

private:
    QRawFont raw_;
    std::array<std::optional<QPainterPath>, 256> outlines_;
};

Face& face() {
    static Face instance;
    return instance;
}

// The outline scaled into the cell at (x, y), keeping its proportions.
QPainterPath placed(const QPainterPath& outline, qreal x, qreal y, const QSize& cell) {
    const QRectF ink = outline.boundingRect();
    if (ink.isEmpty()) return {};
    const qreal k = std::min(cell.width() * kFillWidth / ink.width(), cell.height() * kFillHeight / ink.height());
    QTransform t;
    t.translate(x + (cell.width() - ink.width() * k) / 2, y + (cell.height() - ink.height() * k) / 2);
    t.scale(k, k);
    return t.map(outline);
}

}  // namespace

QString faceFamily() {
    return face().raw().isValid() ? face().raw().familyName() : QString();
}

bool hasPicture(char code) {
    const Metrics* m = find(code);
    return m && face().raw().supportsCharacter(static_cast<uint>(m->picture));
}

void drawCaption(QPainter& painter, const QRect& box, std::string_view codes, int height, const QColor& color,
                 bool centred) {
    if (codes.empty() || height <= 0) return;
    QPointF origin = box.topLeft();
    if (centred) {
        const QSize size = captionSize(codes, height);
        origin += QPointF((box.width() - size.width()) / 2.0, (box.height() - size.height()) / 2.0);
    }
    QPainterPath shown;
    qreal x = origin.x();
    for (char c : codes) {
        const QSize cell = cellSize(c, height);
        shown.addPath(placed(face().outline(c), x, origin.y(), cell));
        x += cell.width();
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Bold as a font engine makes it: the picture is filled again shifted
    // half the growth each way. (Stroking the outline looks the same but costs
    // a third of a megabyte at start-up.)
    const qreal d = height / 48.0;
    for (const QPointF shift : {QPointF(0, 0), QPointF(-d, 0), QPointF(d, 0), QPointF(0, -d), QPointF(0, d)})
        painter.fillPath(shown.translated(shift), color);
    painter.restore();
}

}  // namespace qvox::window::components::symbols
