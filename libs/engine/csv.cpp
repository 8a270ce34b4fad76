/*
 * Writes one CSV field, with the formula guard placed inside the opening quote so that it reads
 * back as part of the field's text.
 */
#include "engine/csv.h"

namespace qvox::csv {

void appendField(std::string& out, std::string_view text) {
    const bool guard = needsFormulaGuard(text);
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quote) out.push_back('"');
    if (guard) out.push_back('\'');
    for (const char c : text) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    if (quote) out.push_back('"');
}

}  // namespace qvox::csv
