#include "platform/child_environment.h"

#include <algorithm>

namespace orlu::platform {

std::vector<std::string> without_variables(std::span<const std::string> entries,
                                           std::span<const std::string> names) {
  std::vector<std::string> kept;
  kept.reserve(entries.size());
  for (const std::string& entry : entries) {
    const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      kept.push_back(entry);
    }
  }
  return kept;
}

std::vector<char*> entry_pointers(std::vector<std::string>& entries) {
  std::vector<char*> pointers;
  pointers.reserve(entries.size() + 1);
  for (std::string& entry : entries) {
    pointers.push_back(entry.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace orlu::platform
