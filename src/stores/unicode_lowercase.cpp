#include "stores/unicode_lowercase.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace orlu::stores {

std::string to_unicode_lowercase(std::string_view text) {
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  // The root locale gives the language-neutral mapping (no Turkish dotless i and the like).
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

}  // namespace orlu::stores
