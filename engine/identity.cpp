/*
 * Replaces each byte that the code page maps to a control character with a blank, so the length
 * stays the same.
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

}  // namespace qvox
