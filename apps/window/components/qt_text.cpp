/*
 * Converts between engine bytes and Qt strings one unit at a time through codepage::toUnicode and
 * codepage::toByte.
 */
#include "window/components/qt_text.h"

#include <QList>

#include "engine/codepage.h"

namespace qvox::window::components {

QString toQString(std::string_view bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (char ch : bytes) out.append(QChar(static_cast<char16_t>(codepage::toUnicode(static_cast<unsigned char>(ch)))));
    return out;
}

std::string fromQString(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    // toUcs4 joins surrogate pairs, so each code point yields exactly one byte.
    for (char32_t c : text.toUcs4()) out.push_back(codepage::toByte(c));
    return out;
}

}  // namespace qvox::window::components
