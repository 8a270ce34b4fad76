/*
 * Converts CodeChoice to and from the lower-case names used in replies such as join's "code".
 * codeChoiceOf gives nullopt for any other text, including other capitalisations, and
 * codeChoiceName names a value outside the enum "random".
 */
#include "server/account_store.h"

namespace qvox::server {

const char* codeChoiceName(CodeChoice choice) noexcept {
    switch (choice) {
    case CodeChoice::Class: return "class";
    case CodeChoice::Random: return "random";
    case CodeChoice::Taker: return "taker";
    }
    return "random";
}

std::optional<CodeChoice> codeChoiceOf(std::string_view name) noexcept {
    if (name == "class") return CodeChoice::Class;
    if (name == "random") return CodeChoice::Random;
    if (name == "taker") return CodeChoice::Taker;
    return std::nullopt;
}

}  // namespace qvox::server
