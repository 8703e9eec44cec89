// Standard Base64 (with padding), through libsodium.
#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

namespace orlu {

std::string base64_encode(std::string_view bytes);
// Fails with "invalid base64" for anything but padded standard Base64 (surrounding blanks and
// line breaks are not accepted).
Result<std::string> base64_decode(std::string_view text);

}  // namespace orlu
