/*
 * Makes a taker's identity fit for the line-based files, once from its Windows-1252 bytes and once
 * from its UTF-8 form. recordedTypedIdentity builds its result character by character and then
 * compares it with recordedIdentity of the converted input, returning empty whenever the two
 * disagree.
 */
#include "engine/identity.h"

#include "engine/codepage.h"

namespace qvox {

std::string blankControls(std::string_view identity) {
    std::string out(identity);
    for (char& ch : out)
        if (isControlCharacter(codepage::toUnicode(static_cast<unsigned char>(ch)))) ch = ' ';
    return out;
}

std::string recordedIdentity(std::string_view identity) {
    // The limit counts bytes, which here are characters one for one.
    if (identity.size() <= kIdentityLimit) return blankControls(identity);
    std::string cut = blankControls(identity.substr(0, kIdentityLimit));
    cut.append(" [... ").append(std::to_string(identity.size() - kIdentityLimit)).append(" more characters]");
    return cut;
}

std::string recordedTypedIdentity(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t characters = 0, i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The length comes from the lead byte alone; a malformed sequence shows when fromUtf8
        // gives other than one byte, or in the final comparison.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // A sequence cut off by the end of the text gives an empty result.
        if (i + length > utf8.size()) return {};
        const std::string_view character = utf8.substr(i, length);
        i += length;
        // Characters past the limit are only counted, for the note's number.
        if (++characters > kIdentityLimit) continue;
        const std::string byte = codepage::fromUtf8(character);
        if (byte.size() != 1) return {};
        // U+0080..U+009F arrive as C2 80..C2 9F; those the table lacks come back from fromUtf8 as
        // '?', which is no control, so the third test catches them by their bytes.
        const bool control = isControlCharacter(codepage::toUnicode(static_cast<unsigned char>(byte[0]))) ||
                             (length == 1 && isControlCharacter(static_cast<unsigned char>(lead))) ||
                             (length == 2 && lead == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0);
        if (control) out.push_back(' ');
        else out.append(character);
    }
    if (characters > kIdentityLimit)
        out.append(" [... ").append(std::to_string(characters - kIdentityLimit)).append(" more characters]");
    // Whatever the bytes would not match, the reader could not join to its record.
    if (codepage::fromUtf8(out) != recordedIdentity(codepage::fromUtf8(utf8))) return {};
    return out;
}

}  // namespace qvox
