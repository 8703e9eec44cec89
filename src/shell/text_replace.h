// Replacing every occurrence of a text: fills the placeholders of fixed templates.
#pragma once

#include <string>
#include <string_view>

namespace orlu::shell {

// Replaces each occurrence of `from` (non-empty) in `text` with `to`, left to right; the
// replacement itself is not searched again.
void replace_all(std::string& text, std::string_view from, std::string_view to);

}  // namespace orlu::shell
