#include "native_overlay/controller/reconcile.h"

#include <algorithm>
#include <string_view>

#include "native_overlay/renderer/view_texts.h"

namespace orlu::native_overlay {
namespace {

const NativePlayerRow* find_row(const NativeOverlayState& snapshot, std::string_view key) {
  for (const NativePlayerRows* team : {&snapshot.radiant, &snapshot.dire}) {
    for (const NativePlayerRow& row : *team) {
      if (row.row_key == key) {
        return &row;
      }
    }
  }
  return nullptr;
}

const NativeRegistrySearchResult* find_result(const NativeOverlayState& snapshot,
                                              std::string_view details_key) {
  const auto result_key = search_result_key(details_key);
  if (!result_key) {
    return nullptr;
  }
  for (const NativeRegistrySearchResult& result : snapshot.search.results) {
    if (result.key == *result_key) {
      return &result;
    }
  }
  return nullptr;
}

// A details key still names a row or a search result of the state.
bool details_key_present(const NativeOverlayState& snapshot, std::string_view key) {
  return find_row(snapshot, key) != nullptr || find_result(snapshot, key) != nullptr;
}

// The details a key names are being edited: its row's note (radiant first), or for a search key
// its result's note.
bool details_note_editing(const NativeOverlayState& snapshot, std::string_view key) {
  if (const NativePlayerRow* row = find_row(snapshot, key)) {
    return row->note_editing;
  }
  const NativeRegistrySearchResult* result = find_result(snapshot, key);
  return result != nullptr && result->note_editing;
}

void remember_match(OverlayViewState& state, std::uint64_t match_id) {
  std::vector<std::uint64_t>& ids = state.session_match_ids;
  ids.erase(std::remove(ids.begin(), ids.end(), match_id), ids.end());
  ids.insert(ids.begin(), match_id);
  if (ids.size() > kSessionMatchLimit) {
    ids.resize(kSessionMatchLimit);
  }
}

}  // namespace

ReconcileOutcome reconcile_overlay_state(OverlayViewState& state,
                                         const NativeOverlayState* snapshot) {
  const bool has_context = snapshot != nullptr && snapshot->match_context.has_value();
  const std::uint64_t match_id = has_context ? snapshot->match_context->match_id : 0;
  const std::optional<std::uint64_t> tracked = state.tracked_match_id;
  const bool same_match = tracked && has_context && match_id == *tracked;

  // 1. Match tracking.
  if (!tracked) {
    state.pending_switch = has_context;
    if (has_context) {
      state.pending_match_id = match_id;
    }
    state.session_view = true;
  } else if (same_match) {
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

  // 2. The open details survive only while the same match (or still none) is followed.
  if (state.details_key) {
    const bool testable = snapshot != nullptr && (has_context ? same_match : !tracked);
    if (!testable || !details_key_present(*snapshot, *state.details_key)) {
      state.details_key.reset();
    }
  }

  // 3. The expanded card likewise, and only for rows.
  if (state.expanded_card_key) {
    const bool testable = tracked ? same_match : !has_context;
    if (!testable || snapshot == nullptr ||
        find_row(*snapshot, *state.expanded_card_key) == nullptr) {
      state.expanded_card_key.reset();
    }
  }

  // 4.
  state.tracked_match_id = has_context ? std::optional<std::uint64_t>(match_id) : std::nullopt;

  // 5. Input activity from the state and the flags as they were.
  const bool complaint_input = snapshot != nullptr &&
                               snapshot->complaint.status != NativeComplaintStatus::kClosed &&
                               state.focused_complaint_field.has_value();
  const bool settings_input =
      snapshot != nullptr && snapshot->settings.status == NativeSettingsStatus::kOpen &&
      (snapshot->settings.hotkey_capture || snapshot->settings.console_path_editing);
  const bool search_open =
      snapshot != nullptr && snapshot->search.status != NativeRegistrySearchStatus::kClosed;
  const bool feedback_open =
      snapshot != nullptr && snapshot->footer.popover == NativeFooterPopover::kFeedback;
  const bool other_input = settings_input || complaint_input ||
                           (search_open && state.search_focused) ||
                           (feedback_open && state.feedback_focused);
  const bool note_input_at_start = state.note_input_active;
  const bool input_active = other_input || note_input_at_start;

  // 6. The keyboard goes back to the game when the last text input ends, and to the overlay when
  // the page starts one (hotkey capture).
  ReconcileOutcome outcome;
  const bool had_input = state.complaint_input_active || state.search_focused ||
                         state.settings_input_active || state.feedback_focused;
  if (had_input) {
    if (!input_active) {
      outcome.foreground = ReconcileOutcome::Foreground::kGame;
    }
  } else if (input_active && !note_input_at_start) {
    outcome.foreground = ReconcileOutcome::Foreground::kOverlay;
  }

  // 7. Flags.
  state.complaint_input_active = complaint_input;
  if (!search_open) {
    state.search_focused = false;
  }
  state.settings_input_active = settings_input;
  state.hotkey_capture_active = snapshot != nullptr && snapshot->settings.hotkey_capture;
  state.own_complaints_open =
      snapshot != nullptr && snapshot->my_complaints.status != NativeMyComplaintsStatus::kClosed;
  if (!feedback_open) {
    state.feedback_focused = false;
  }

  // 8. A note edit lasts while the state reports the open details' note as being edited. One
  // begun here lasts until the page has shown it once: a state the page sent before it took the
  // edit in (a busy page, or a post of its own in between) does not end it.
  if (state.note_input_active) {
    const bool editing = snapshot != nullptr && state.details_key &&
                         details_note_editing(*snapshot, *state.details_key);
    if (editing) {
      state.note_edit_pending = false;
    }
    state.note_input_active =
        editing || (state.note_edit_pending && snapshot != nullptr && state.details_key);
  }
  if (!state.note_input_active) {
    state.note_edit_pending = false;
  }

  // A finished note edit with no other input hands the keyboard back to the game as well, so
  // the overlay is not left in front with nothing to type into (and hidden by the tracking).
  if (note_input_at_start && !state.note_input_active && !other_input &&
      outcome.foreground == ReconcileOutcome::Foreground::kUnchanged) {
    outcome.foreground = ReconcileOutcome::Foreground::kGame;
  }

  // 9.
  if (snapshot == nullptr || snapshot->complaint.status == NativeComplaintStatus::kClosed) {
    state.focused_complaint_field.reset();
  }

  // 10.
  outcome.activatable = input_active;
  return outcome;
}

}  // namespace orlu::native_overlay
