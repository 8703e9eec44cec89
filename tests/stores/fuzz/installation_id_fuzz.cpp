// Fuzz target: any bytes as the installation-id file or the page's former ID. What is taken
// must be the lower-case hyphenated form of one UUID, which normalises to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "stores/installation_id.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto id = orlu::stores::normalize_installation_id(text);
  if (!id)
    return 0;
  if (id->size() != 36 || orlu::stores::normalize_installation_id(*id) != id)
    std::abort();
  for (std::size_t i = 0; i < id->size(); ++i) {
    const char c = (*id)[i];
    const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      std::abort();
  }
  return 0;
}
