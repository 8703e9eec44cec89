// The stored game state written out as the page reads it: each object's members in ascending
// byte order of their keys, a repeated key ending with its last value, numbers spelled as the
// JSON library writes them. Written straight from the checked text, so the page's answer is
// built without a JSON document tree.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlu::local_gsi {

// The canonical text of `object_text`; empty when it is not a JSON object the check accepts
// (json_check.h) with at most `max_depth` levels.
std::optional<std::string> canonical_object_text(std::string_view object_text, int max_depth);

}  // namespace orlu::local_gsi
