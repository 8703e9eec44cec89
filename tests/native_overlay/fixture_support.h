// Loading the view-model fixtures of these tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace orlu::native_overlay::testing {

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

// JSON Patch operations for building cases from a fixture.
inline nlohmann::json replace(const std::string& path, nlohmann::json value) {
  return {{"op", "replace"}, {"path", path}, {"value", std::move(value)}};
}
inline nlohmann::json add(const std::string& path, nlohmann::json value) {
  return {{"op", "add"}, {"path", path}, {"value", std::move(value)}};
}
inline nlohmann::json remove(const std::string& path) {
  return {{"op", "remove"}, {"path", path}};
}
inline nlohmann::json copy(const std::string& from, const std::string& path) {
  return {{"op", "copy"}, {"from", from}, {"path", path}};
}
inline nlohmann::json patched(const nlohmann::json& base, const std::vector<nlohmann::json>& ops) {
  return base.patch(nlohmann::json(ops));
}

// Texts of an exact size: ASCII bytes, or two-byte Cyrillic letters.
inline std::string bytes(std::size_t count) {
  return std::string(count, 'a');
}
inline std::string cyrillic(std::size_t letters) {
  std::string text;
  for (std::size_t i = 0; i < letters; ++i)
    text += "Ж";
  return text;
}

}  // namespace orlu::native_overlay::testing
