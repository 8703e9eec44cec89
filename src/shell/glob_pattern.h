// Glob patterns over labels and URL paths: "*" any run of characters (not the separator),
// "**" any run including the separator, "?" one character, "[a-z]" / "[!a-z]" a class.
#pragma once

#include <string_view>

namespace orlu::shell {

// False for a malformed pattern: an unclosed "[" or a run of three or more "*".
bool is_valid_glob(std::string_view pattern);

// Whole-text match; `separator` is the character "*" and "?" do not cross ('\0': none).
bool glob_matches(std::string_view pattern, std::string_view text, char separator = '\0');

}  // namespace orlu::shell
