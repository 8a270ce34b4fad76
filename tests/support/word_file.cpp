/*
 * Builds word files as strings. numberedWord names a word by level, line and field, and item pads
 * it behind its level character to 15 characters. numberedLine joins up to six items, and wordFile
 * adds CR LF after each generated line. originOf reverses numberedWord.
 */
#include "tests/support/word_file.h"

#include <cstdio>

namespace qvox::testing {

std::string item(char level, std::string_view word) {
    std::string field(1, level);
    field.append(word);
    field.resize(15, ' ');
    return field;
}

std::string numberedWord(int line, int field, char level) {
    char word[32];
    std::snprintf(word, sizeof word, "l%cn%03df%d", level, line, field);
    return word;
}

std::optional<WordOrigin> originOf(std::string_view word) {
    WordOrigin origin;
    int consumed = 0;
    const std::string text(word);
    // %n records how far the scan got, and it is not part of the count of 3. The length check then
    // rejects any trailing text, such as a second field digit.
    if (std::sscanf(text.c_str(), "l%cn%df%1d%n", &origin.level, &origin.line, &origin.field, &consumed) != 3 ||
        static_cast<std::size_t>(consumed) != text.size())
        return std::nullopt;
    return origin;
}

std::string numberedLine(int line, std::string_view levels) {
    std::string text;
    for (std::size_t k = 0; k < levels.size() && k < 6; ++k)
        text += item(levels[k], numberedWord(line, static_cast<int>(k) + 1, levels[k]));
    return text;
}

std::string numberedWordFile(int lines, std::string_view levels) {
    return wordFile(lines, [levels](int n) { return numberedLine(n, levels); });
}

std::string wordFile(int lines, const std::function<std::string(int line)>& makeLine) {
    std::string text;
    for (int n = 1; n <= lines; ++n) text.append(makeLine(n)).append("\r\n");
    return text;
}

}  // namespace qvox::testing
