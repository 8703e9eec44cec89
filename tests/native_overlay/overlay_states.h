// Overlay states for the view-model, layout, input and drawing tests: the full fixture as records,
// the same match with every panel closed, and the registry's statuses on rows and search results.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_support.h"
#include "match_states.h"
#include "native_overlay/state/reading.h"

namespace orlu::native_overlay::testing {

inline NativeOverlayState read_state(const nlohmann::json& json) {
  Result<NativeOverlayState> state = deserialize_native_overlay_state(json);
  EXPECT_TRUE(state.ok()) << (state ? "" : state.error());
  return state ? std::move(state).value() : NativeOverlayState{};
}

// Ten ready rows; the complaint, search, settings, own complaints and a popover all open.
inline NativeOverlayState full_native_state() {
  return read_state(full_state());
}

// The full match with every panel and popover closed.
inline NativeOverlayState plain_match_state() {
  NativeOverlayState state = full_native_state();
  close_every_panel(state);
  return state;
}

// The registry's statuses as the page sends them ("Без статуса" reads "Без жалоб"), with a
// three-digit count.
inline const std::vector<std::string> kStatuses = {
    "Без жалоб",       "Токсик",           "Руинер",    "Повторный руинер",
    "Злостный руинер", "Системный руинер", "Переливер", "Получатель перелива",
    "Аккбаер"};
inline constexpr std::uint32_t kComplaints = 999;
inline const std::string kCountText = "999 жалоб";

// The match with status i on row i (radiant first) and the tenth row without a complaint.
inline NativeOverlayState with_every_status(NativeOverlayState state) {
  for (std::size_t i = 0; i < 10; ++i) {
    NativePlayerRow& row = i < 5 ? state.radiant.at(i) : state.dire.at(i - 5);
    row.orlu_status = i < kStatuses.size() ? kStatuses[i] : kStatuses.back();
    row.confirmed_complaints = i < kStatuses.size() ? kComplaints : 0;
  }
  return state;
}

// Five search results with statuses `first` to `first + 4` (wrapping).
inline NativeRegistrySearchState results_with_statuses(NativeRegistrySearchState search,
                                                       std::size_t first) {
  const NativeRegistrySearchResult model = search.results.at(0);
  search.results.clear();
  for (std::size_t j = 0; j < 5; ++j) {
    NativeRegistrySearchResult result = model;
    result.key = "status:" + std::to_string(j);
    result.nickname = "Игрок " + std::to_string(j + 1);
    result.status = kStatuses[(first + j) % kStatuses.size()];
    result.confirmed_complaints = kComplaints;
    search.results.push_back(result);
  }
  return search;
}

}  // namespace orlu::native_overlay::testing
