// The overlay window's own view state: which match it follows, the earlier matches of this
// session, which view, details and card are open, and which of its text fields has the keyboard.
// Owned by the overlay window and changed only on the overlay thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native_overlay/controller/text_input.h"
#include "native_overlay/renderer/panel_rects.h"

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
  // The controller's `expanded`, taken over on each toggle message.
  bool expanded = false;
  // The client in layout DIP the overlay was last laid out in (by a paint, a hit test or a
  // click): where a text input's field is drawn, or not.
  ClientSize client = kLayoutRoom;
  // The text input that holds the keyboard; none: the game has it.
  std::optional<TextInput> text_input;
  // The settings' own text mode at the last reconcile: the page begins those inputs, and only a
  // change of it begins one again, so that one ended here (Escape, collapsing) is not begun anew
  // by the states the page sent before it took the ending in.
  std::optional<TextField> settings_text_mode;
  bool session_view = true;

  friend bool operator==(const OverlayViewState&, const OverlayViewState&) = default;
};

}  // namespace orlu::native_overlay
