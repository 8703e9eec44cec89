// A strict check that a text is one JSON object, without building it: the receiver answers
// every post only after this check, so it runs at memory speed rather than parser speed.
#pragma once

#include <string_view>

namespace orlu::local_gsi {

// True when `text` is exactly one JSON object (RFC 8259, UTF-8, surrounding JSON white space
// allowed) whose arrays and objects nest at most `max_depth` levels. It checks the grammar
// only: whether the JSON library can read every number (one beyond the double range) is for
// the library to say, so callers still parse what passes before they keep it.
bool is_json_object_text(std::string_view text, int max_depth);

}  // namespace orlu::local_gsi
