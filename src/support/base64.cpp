/*
 * Wraps libsodium's Base64 calls, sizing each buffer beforehand and cutting it to the real length.
 */
#include "support/base64.h"

#include <sodium.h>

namespace orlu {

std::string base64_encode(std::string_view bytes) {
  constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), kVariant);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

Result<std::string> base64_decode(std::string_view text) {
  // Room for at least three bytes per four characters: 8 characters get 9 bytes and need at most
  // 6.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium can succeed after stopping at a foreign character, so the end
  // is checked too.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return error("invalid base64");
  }
  out.resize(length);
  return out;
}

}  // namespace orlu
