// An environment of the test's own: variables from a map, nothing from the process.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"

namespace orlu::testing {

class MapEnvironment final : public platform::Environment {
 public:
  std::map<std::string, std::string, std::less<>> values;

  std::optional<std::string> get(std::string_view name) const override {
    const auto found = values.find(name);
    if (found == values.end()) {
      return std::nullopt;
    }
    return found->second;
  }
};

}  // namespace orlu::testing
