#include "symbols.h"

#include <QFontMetrics>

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
    // A text font of character height h has a line of about 1.1 h.
    const int line = (height * 11 + 5) / 10;
    QFont f(QStringLiteral("Symbola"));
    f.setBold(bold);
    int size = height;
    for (; size > 1; --size) {
        f.setPixelSize(size);
        if (QFontMetrics(f).height() <= line) break;
    }
    f.setPixelSize(size);
    return f;
}

}  // namespace qvox::symbols
