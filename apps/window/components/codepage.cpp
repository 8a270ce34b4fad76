/*
 * Converts between the engine's single-byte code page and QString, one character for each byte in
 * either direction, through the engine's toUnicode and toByte.
 */
#include "window/components/codepage.h"

#include <QList>

#include "engine/codepage.h"

namespace qvox::codepage {

QString toQString(std::string_view bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (char ch : bytes) out.append(QChar(static_cast<char16_t>(toUnicode(static_cast<unsigned char>(ch)))));
    return out;
}

std::string fromQString(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    // toUcs4 joins surrogate pairs first, so each code point gives one byte.
    for (char32_t c : text.toUcs4()) out.push_back(toByte(c));
    return out;
}

}  // namespace qvox::codepage
