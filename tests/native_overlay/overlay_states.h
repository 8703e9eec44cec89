// Overlay states for the view-model, layout and input tests: the full fixture as records, and
// the same match with every panel closed.
#pragma once

#include <gtest/gtest.h>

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

}  // namespace orlu::native_overlay::testing
