// The overlay window's own view state: which match it follows, the earlier matches of this
// session, which view, details and card are open, and which of its text fields has the keyboard.
// Owned by the overlay window and changed only on the overlay thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orlu::native_overlay {

inline constexpr std::size_t kSessionMatchLimit = 5;

struct OverlayViewState {
  std::optional<std::uint64_t> tracked_match_id;
  // Switch once to the current match when it becomes ready.
  bool pending_switch = false;
  std::uint64_t pending_match_id = 0;
  // Earlier matches, most recent first.
  std::vector<std::uint64_t> session_match_ids;
  // A row key, or "search:" and a search result's key.
  std::optional<std::string> details_key;
  std::optional<std::string> expanded_card_key;
  std::optional<std::string> focused_complaint_field;
  // The controller's `expanded`, taken over on each toggle message.
  bool expanded = false;
  bool complaint_input_active = false;
  bool search_focused = false;
  bool settings_input_active = false;
  bool hotkey_capture_active = false;
  bool own_complaints_open = false;
  bool feedback_focused = false;
  bool note_input_active = false;
  // A note edit begun here that no state from the page has shown yet: a state sent before the
  // page took the edit in does not end it.
  bool note_edit_pending = false;
  bool session_view = true;

  friend bool operator==(const OverlayViewState&, const OverlayViewState&) = default;
};

}  // namespace orlu::native_overlay
