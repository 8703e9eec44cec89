// The full overlay fixture as records, readable without a test framework (the benchmarks use it
// too), and the change that closes every panel of it.
#pragma once

#include <optional>

#include "fixture_support.h"
#include "native_overlay/state/reading.h"

namespace orlu::native_overlay::testing {

inline std::optional<NativeOverlayState> read_full_native_state() {
  Result<NativeOverlayState> state = deserialize_native_overlay_state(full_state());
  return state ? std::optional(std::move(state).value()) : std::nullopt;
}

// The complaint form, search, settings, own complaints and the footer's popover all closed.
inline void close_every_panel(NativeOverlayState& state) {
  state.complaint.status = NativeComplaintStatus::kClosed;
  state.complaint.match_id.reset();
  state.complaint.target.reset();
  state.search.status = NativeRegistrySearchStatus::kClosed;
  state.settings.status = NativeSettingsStatus::kClosed;
  state.my_complaints.status = NativeMyComplaintsStatus::kClosed;
  state.footer.popover = NativeFooterPopover::kClosed;
}

}  // namespace orlu::native_overlay::testing
