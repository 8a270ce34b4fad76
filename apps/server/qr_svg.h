// A link as a QR code in SVG, for a room's projector: libqrencode makes the
// code (error correction M), this only draws its modules as one path.
#pragma once

#include <string>

namespace qvox::server {

// Throws std::runtime_error when the text cannot be encoded (too long).
std::string qrSvg(const std::string& text);

}  // namespace qvox::server
