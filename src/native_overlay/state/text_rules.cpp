#include <string>

#include "native_overlay/state/validation.h"
#include "support/utf8.h"

namespace orlu::native_overlay {
namespace {

Error invalid_text(std::string_view label) {
  return error("native overlay " + std::string(label) + " is invalid");
}

}  // namespace

bool has_only_overlay_characters(std::string_view text) {
  if (!utf8::is_valid(text))
    return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f)
      return false;
    // U+0080..U+009F are encoded as C2 80..C2 9F.
    if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f)
      return false;
  }
  return true;
}

Status validate_overlay_text(std::string_view text, std::size_t byte_limit,
                             std::string_view label) {
  if (text.empty() || text.size() > byte_limit || !has_only_overlay_characters(text))
    return invalid_text(label);
  return {};
}

Status validate_optional_overlay_text(std::string_view text, std::size_t byte_limit,
                                      std::string_view label) {
  if (text.size() > byte_limit || !has_only_overlay_characters(text))
    return invalid_text(label);
  return {};
}

}  // namespace orlu::native_overlay
