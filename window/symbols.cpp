#include "symbols.h"

#include <QFontMetricsF>
#include <algorithm>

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

QFont font(int height, bool bold) {
    // A text font of character height h has a line of about 1.1 h. Symbola's
    // line grows in proportion to its size, so one measurement does for all.
    static const double linePerPixel = [] {
        QFont probe(QStringLiteral("Symbola"));
        probe.setPixelSize(100);
        return QFontMetricsF(probe).height() / 100.0;
    }();
    const double line = height * 1.1;
    QFont f(QStringLiteral("Symbola"));
    f.setBold(bold);
    // The pictures are drawn large, where hinting gains nothing but costs
    // Symbola's hinting program at start.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setPixelSize(std::max(1, static_cast<int>(line / linePerPixel)));
    return f;
}

}  // namespace qvox::symbols
