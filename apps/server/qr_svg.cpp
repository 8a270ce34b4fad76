/*
 * Encodes the text with libqrencode at error correction M and draws each dark module as a one-unit
 * square in a single SVG path, shifted by a four-module quiet margin over a white background.
 */
#include "server/qr_svg.h"

#include <qrencode.h>

#include <memory>
#include <stdexcept>

namespace qvox::server {

std::string qrSvg(const std::string& text) {
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code) throw std::runtime_error("the link is too long for a QR code");
    constexpr int kQuiet = 4;  // the blank margin readers need, in modules
    const int width = code->width;
    // Side of the whole picture in modules: a 25-module code gives 25 + 2 × 4 = 33, used for the
    // viewBox and the white rect.
    const int size = width + 2 * kQuiet;
    std::string path;
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width; ++x) {
            // Bit 0 of each byte: the module is dark.
            if (code->data[y * width + x] & 1)
                path += "M" + std::to_string(x + kQuiet) + " " + std::to_string(y + kQuiet) + "h1v1h-1z";
        }
    }
    const std::string box = std::to_string(size);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + box + " " + box +
           "\" shape-rendering=\"crispEdges\"><rect width=\"" + box + "\" height=\"" + box +
           "\" fill=\"#fff\"/><path fill=\"#000\" d=\"" + path + "\"/></svg>\n";
}

}  // namespace qvox::server
