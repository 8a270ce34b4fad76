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
    if (identity.size() <= kIdentityLimit) return blankControls(identity);
    std::string cut = blankControls(identity.substr(0, kIdentityLimit));
    cut.append(" [... ").append(std::to_string(identity.size() - kIdentityLimit)).append(" more characters]");
    return cut;
}

}  // namespace qvox
