// The rules of classes that do not depend on where they are kept (the key a
// taker is known by for the one-attempt rule is engine/taker_key.h's, the
// same as every other count of attempts): a class's settings from JSON,
// its folder's name, and the return link at the end of a test.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "engine/taker_key.h"
#include "server/account_store.h"
#include "server/request_body.h"

namespace qvox::server {

// {"name", "code": "class"|"random"|"taker", "class_code"?, "attempts": "one"|"any",
//  "return_link"?, "id_from_link"?, "show_scores"?}; classCode is left for the caller when absent.
Parsed<ClassSettings> parseClassSettings(std::string_view body, bool& hasClassCode);

// An ID from a link: 1 to 100 characters, printable, no blanks at either end.
bool isLinkId(std::string_view id) noexcept;

// A folder name from a class's name: lower-case letters, digits and '-',
// at most 40 characters, "class" when nothing is left.
std::string folderNameFor(std::string_view className);

// "2026-12-17T18:32:26Z".
std::string utcText(std::chrono::system_clock::time_point moment);

// The return link with every "{id}" replaced by the ID, percent-encoded.
std::string fillReturnLink(const std::string& link, std::string_view id);

}  // namespace qvox::server
