/*
 * Filters environment entries by name, reads allocator settings strictly and lays entries out for
 * exec.
 */
#include "platform/child_environment.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace orlu::platform {

std::vector<std::string> without_variables(std::span<const std::string> entries,
                                           std::span<const std::string> names) {
  std::vector<std::string> kept;
  kept.reserve(entries.size());
  for (const std::string& entry : entries) {
    // "PATH=/bin" yields "PATH"; an entry without '=' is compared whole, since substr accepts
    // npos.
    const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      kept.push_back(entry);
    }
  }
  return kept;
}

std::optional<int> allocator_setting_value(const char* text) {
  if (text == nullptr) {
    return std::nullopt;
  }
  const char* end = text + std::strlen(text);
  int value = 0;
  const auto [stop, error] = std::from_chars(text, end, value);
  // "12k" stops before the end and is refused, as are "", "-1" and numbers too large for int.
  if (error != std::errc() || stop != end || stop == text || value < 0) {
    return std::nullopt;
  }
  return value;
}

std::vector<char*> entry_pointers(std::vector<std::string>& entries) {
  std::vector<char*> pointers;
  pointers.reserve(entries.size() + 1);
  for (std::string& entry : entries) {
    // Resizing or destroying a string in entries leaves its pointer dangling.
    pointers.push_back(entry.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace orlu::platform
