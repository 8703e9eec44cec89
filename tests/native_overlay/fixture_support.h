// Loading the view-model fixtures of these tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace orlu::native_overlay::testing {

// The name is joined to the fixture directory given by the build. A file that cannot be opened
// leaves the text empty, and parsing that throws instead of returning an empty object.
inline nlohmann::json load_fixture(const std::string& name) {
  std::ifstream file(std::string(ORLU_NATIVE_OVERLAY_FIXTURES) + "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(text.str());
}

inline nlohmann::json full_state() {
  return load_fixture("full_state.json");
}
inline nlohmann::json idle_state() {
  return load_fixture("idle_state.json");
}

}  // namespace orlu::native_overlay::testing
