// Lower-casing by the Unicode rules (full, locale-independent case mapping).
#pragma once

#include <string>
#include <string_view>

namespace orlu::stores {

// The lower-case form of valid UTF-8 text; invalid sequences become U+FFFD.
std::string to_unicode_lowercase(std::string_view text);

}  // namespace orlu::stores
