#include "native_overlay/controller/reconcile.h"

#include <algorithm>
#include <string_view>

#include "native_overlay/controller/state_lookup.h"

namespace orlu::native_overlay {
namespace {

// A details key still names a row or a search result of the state.
bool details_key_present(const NativeOverlayState& snapshot, std::string_view key) {
  return find_row(snapshot, key) != nullptr || find_result(snapshot, key) != nullptr;
}

void remember_match(OverlayViewState& state, std::uint64_t match_id) {
  std::vector<std::uint64_t>& ids = state.session_match_ids;
  ids.erase(std::remove(ids.begin(), ids.end(), match_id), ids.end());
  ids.insert(ids.begin(), match_id);
  if (ids.size() > kSessionMatchLimit) {
    ids.resize(kSessionMatchLimit);
  }
}

// The session list and the view: a newly tracked match (or none) shows the session view, and the
// view moves to the current match once, when that same match becomes ready.
void follow_match(OverlayViewState& state, const NativeOverlayState* snapshot) {
  const bool has_context = snapshot != nullptr && snapshot->match_context.has_value();
  const std::uint64_t match_id = has_context ? snapshot->match_context->match_id : 0;
  const std::optional<std::uint64_t> tracked = state.tracked_match_id;
  if (!tracked) {
    state.pending_switch = has_context;
    if (has_context) {
      state.pending_match_id = match_id;
    }
    state.session_view = true;
  } else if (has_context && match_id == *tracked) {
    if (snapshot->lifecycle.state == NativeOverlayLifecycleState::kReady && state.pending_switch &&
        state.pending_match_id == match_id) {
      state.pending_switch = false;
      state.session_view = false;
    }
  } else {
    remember_match(state, *tracked);
    state.pending_switch = has_context;
    state.pending_match_id = match_id;
    state.session_view = true;
  }
}

// The open details and the expanded card survive only while the same match (or still none) is
// followed and their row or search result is still there; search results have no cards.
void drop_stale_keys(OverlayViewState& state, const NativeOverlayState* snapshot) {
  const bool has_context = snapshot != nullptr && snapshot->match_context.has_value();
  const std::optional<std::uint64_t> tracked = state.tracked_match_id;
  const bool same_match = tracked && has_context && snapshot->match_context->match_id == *tracked;
  if (state.details_key) {
    const bool testable = snapshot != nullptr && (has_context ? same_match : !tracked);
    if (!testable || !details_key_present(*snapshot, *state.details_key)) {
      state.details_key.reset();
    }
  }
  if (state.expanded_card_key) {
    const bool testable = tracked ? same_match : !has_context;
    if (!testable || snapshot == nullptr ||
        find_row(*snapshot, *state.expanded_card_key) == nullptr) {
      state.expanded_card_key.reset();
    }
  }
}

// The page begins the settings' text modes: a mode it newly turns on takes the keyboard. Every
// input whose field the state no longer shows ends.
bool follow_text_input(OverlayViewState& state, const NativeOverlayState* snapshot) {
  const std::optional<TextField> mode = settings_text_mode(snapshot);
  const bool mode_begun = mode && mode != state.settings_text_mode;
  state.settings_text_mode = mode;
  if (mode_begun) {
    state.text_input = TextInput{*mode};
  }
  settle_text_input(state, snapshot);
  return mode_begun && state.text_input;
}

}  // namespace

ReconcileOutcome reconcile_overlay_state(OverlayViewState& state,
                                         const NativeOverlayState* snapshot) {
  follow_match(state, snapshot);
  drop_stale_keys(state, snapshot);
  state.tracked_match_id = snapshot != nullptr && snapshot->match_context
                               ? std::optional<std::uint64_t>(snapshot->match_context->match_id)
                               : std::nullopt;
  return {.take_keyboard = follow_text_input(state, snapshot)};
}

}  // namespace orlu::native_overlay
