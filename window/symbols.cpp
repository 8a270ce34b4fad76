#include "symbols.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace qvox::symbols {

char32_t toUnicode(char code) {
    switch (static_cast<unsigned char>(code)) {
    case 0x4A: return U'\u263A';
    case 0x4C: return U'\u2639';
    case 0xF0: return U'\u21E8';
    case 0xF1: return U'\u21E7';
    case 0xF2: return U'\u21E9';
    case 0xF3: return U'\u2B04';
    case 0xF4: return U'\u21F3';
    case 0xC3: return U'\u2BB0';
    case 0xC6: return U'\u2BB3';
    case 0xC7: return U'\u2BB4';
    case 0xCA: return U'\u2BB7';
    default: return U'\uFFFD';
    }
}

QString toQString(std::string_view codes) {
    QString out;
    for (char c : codes) {
        const char32_t u = toUnicode(c);
        out.append(QString::fromUcs4(&u, 1));
    }
    return out;
}

namespace {

// Outlines are taken at this size and scaled to every other.
constexpr qreal kReferencePixels = 100;

struct Glyph {
    QPainterPath outline;  // at the reference size, origin on the baseline
    qreal advance = 0;
};

class Face {
public:
    Face() {
        QFont font(QStringLiteral("Symbola"));
        font.setPixelSize(static_cast<int>(kReferencePixels));
        font.setHintingPreference(QFont::PreferNoHinting);
        raw_ = QRawFont::fromFont(font);
        ascent_ = raw_.ascent();
        line_ = raw_.ascent() + raw_.descent();
    }

    const QRawFont& raw() const { return raw_; }

    const Glyph& glyph(char code) {
        std::optional<Glyph>& slot = glyphs_[static_cast<unsigned char>(code)];
        if (!slot) {
            slot.emplace();
            const QList<quint32> index = raw_.glyphIndexesForString(toQString(std::string_view(&code, 1)));
            if (!index.isEmpty()) {
                slot->outline = raw_.pathForGlyph(index.first());
                slot->advance = raw_.advancesForGlyphIndexes(index).value(0).x();
            }
        }
        return *slot;
    }

    // The pixel size whose line is that of a text font of this character
    // height (about 1.1 times the height), as a factor of the reference size.
    qreal scale(int height) const {
        if (line_ <= 0) return 0;
        const qreal pixels = std::max(1.0, std::floor(height * 1.1 * kReferencePixels / line_));
        return pixels / kReferencePixels;
    }
    qreal ascent() const { return ascent_; }
    qreal line() const { return line_; }

private:
    QRawFont raw_;
    qreal ascent_ = 0;
    qreal line_ = 0;
    std::array<std::optional<Glyph>, 256> glyphs_;
};

Face& face() {
    static Face instance;
    return instance;
}

qreal advanceOf(std::string_view codes) {
    qreal sum = 0;
    for (char c : codes) sum += face().glyph(c).advance;
    return sum;
}

}  // namespace

QString faceFamily() {
    return face().raw().isValid() ? face().raw().familyName() : QString();
}

bool hasPicture(char code) {
    const char32_t u = toUnicode(code);
    return u != U'\uFFFD' && face().raw().supportsCharacter(static_cast<uint>(u));
}

QSize captionSize(std::string_view codes, int height) {
    const qreal k = face().scale(height);
    return {static_cast<int>(std::ceil(advanceOf(codes) * k)), static_cast<int>(std::ceil(face().line() * k))};
}

void drawCaption(QPainter& painter, const QRect& box, std::string_view codes, int height, const QColor& color,
                 bool centred) {
    Face& f = face();
    const qreal k = f.scale(height);
    if (k <= 0 || codes.empty()) return;
    QPointF origin = box.topLeft();
    if (centred) {
        const QSize size = captionSize(codes, height);
        origin += QPointF((box.width() - size.width()) / 2.0, (box.height() - size.height()) / 2.0);
    }
    QPainterPath path;
    qreal pen = 0;
    for (char c : codes) {
        const Glyph& g = f.glyph(c);
        path.addPath(g.outline.translated(pen, f.ascent()));
        pen += g.advance;
    }
    QTransform place;
    place.translate(origin.x(), origin.y());
    place.scale(k, k);
    const QPainterPath shown = place.map(path);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Bold as a font engine makes it, the outline grown by 1/24 of the em: the
    // picture is filled again shifted half that each way. (Stroking the
    // outline looks the same but costs a third of a megabyte at start-up.)
    const qreal d = k * kReferencePixels / 48.0;
    for (const QPointF shift : {QPointF(0, 0), QPointF(-d, 0), QPointF(d, 0), QPointF(0, -d), QPointF(0, d)})
        painter.fillPath(shown.translated(shift), color);
    painter.restore();
}

}  // namespace qvox::symbols
