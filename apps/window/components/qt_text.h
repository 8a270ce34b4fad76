// The engine speaks Windows-1252 bytes; Qt speaks UTF-16. These two
// functions are the only crossing between them.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace qvox::window::components {

// Every byte maps to one character. The five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same
// number, as Windows itself does, so that any byte string survives a round trip.
QString toQString(std::string_view bytes);

// Every character that the code page cannot hold becomes "?" (a surrogate
// pair counts as one character).
std::string fromQString(const QString& text);

}  // namespace qvox::window::components
