// The overlay view-model states the benchmarks send: the full fixture and a large state with
// every list and note at its limit.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace orlu::bench {

inline std::string full_state_file() {
  std::ifstream file(std::string(ORLU_NATIVE_OVERLAY_FIXTURES) + "/full_state.json");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

inline nlohmann::json full_state() {
  return nlohmann::json::parse(full_state_file());
}

// The fixture's compact text with its members in the order the file writes them.
inline std::string full_state_in_page_order() {
  return nlohmann::ordered_json::parse(full_state_file()).dump();
}

inline std::string repeat(const std::string& chunk, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i)
    text += chunk;
  return text;
}

// The full state with every list and note at its limit: about 180 KB of JSON.
inline nlohmann::json large_state() {
  nlohmann::json state = full_state();
  const std::string note = repeat("\U0001F600", 500);  // 500 characters, 2000 bytes
  for (const char* team : {"radiant", "dire"}) {
    for (nlohmann::json& row : state[team]) {
      row["note"] = note;
      row["note_draft"] = note;
      nlohmann::json heroes = nlohmann::json::array();
      for (int i = 0; i < 20; ++i)
        heroes.push_back(row["recent_heroes"][0]);
      row["recent_heroes"] = heroes;
      heroes.erase(heroes.begin() + 5, heroes.end());
      row["hero_pool"] = heroes;
    }
  }
  nlohmann::json results = nlohmann::json::array();
  for (int i = 0; i < 8; ++i) {
    nlohmann::json result = state["search"]["results"][static_cast<std::size_t>(i % 2)];
    result["note"] = note;
    result["note_draft"] = note;
    nlohmann::json heroes = nlohmann::json::array();
    for (int j = 0; j < 20; ++j)
      heroes.push_back(result["recent_heroes"][0]);
    result["recent_heroes"] = heroes;
    results.push_back(result);
  }
  state["search"]["results"] = results;
  nlohmann::json items = nlohmann::json::array();
  for (int i = 0; i < 50; ++i) {
    nlohmann::json item = state["my_complaints"]["items"][0];
    item["description"] = repeat("Ж", 120);
    item["moderation_comment"] = repeat("ж", 120);
    items.push_back(item);
  }
  state["my_complaints"]["items"] = items;
  state["footer"]["changelog_items"] = nlohmann::json::array();
  for (int i = 0; i < 8; ++i)
    state["footer"]["changelog_items"].push_back(repeat("Ё", 60));
  state["footer"]["feedback_text"] = repeat("Ю", 800);
  return state;
}

}  // namespace orlu::bench
