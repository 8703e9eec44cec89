#include "native_overlay/controller/text_input.h"

#include "native_overlay/controller/overlay_input.h"
#include "native_overlay/controller/overlay_view_state.h"
#include "native_overlay/controller/state_lookup.h"

namespace orlu::native_overlay {
namespace {

using A = OverlayActionName;

// Actions that open a panel, or a search result's details, over whatever the overlay showed.
bool opens_over(A action) {
  switch (action) {
    case A::search_open:
    case A::settings_open:
    case A::my_complaints_open:
    case A::footer_changelog_toggle:
    case A::footer_feedback_toggle:
    case A::open:
    case A::search_result:
      return true;
    default:
      return false;
  }
}

// Actions that close or finish the field's own panel or edit.
bool closes(A action, TextField field) {
  switch (field) {
    case TextField::kNote:
      return action == A::details_note_save || action == A::details_note_delete ||
             action == A::details_note_cancel;
    case TextField::kComplaint:
      return action == A::submit || action == A::cancel;
    case TextField::kSearch:
      return action == A::search_close;
    case TextField::kFeedback:
      return action == A::footer_close;
    case TextField::kHotkeyCapture:
      return action == A::settings_close;
    case TextField::kConsolePath:
      return action == A::settings_close || action == A::settings_console_path_save;
  }
  return false;
}

// The control that the hit map has where the input's field is drawn taking characters: the
// field itself (a note awaiting the page still shows its edit button), the hotkey row's button
// while a hotkey is captured, the console path's save button while the path is edited.
bool marks_field(const HitEntry& entry, const TextInput& input) {
  switch (input.field) {
    case TextField::kNote:
      return entry.text == input.key && (entry.kind == HitKind::kNoteField ||
                                         (input.awaiting_page && entry.kind == HitKind::kNoteEdit));
    case TextField::kComplaint:
      return entry.kind == HitKind::kComplaintField && entry.text == input.key;
    case TextField::kSearch:
      return entry.kind == HitKind::kSearchField;
    case TextField::kFeedback:
      return entry.kind == HitKind::kFeedbackField;
    case TextField::kHotkeyCapture:
      return entry.kind == HitKind::kSettingsHotkeyChange;
    case TextField::kConsolePath:
      return entry.kind == HitKind::kSettingsConsolePathSave;
  }
  return false;
}

// Whether a click somewhere in `seen`, the visible part of the entry, reaches the entry rather
// than a control drawn over it: tried at the centres of an 8 x 8 grid of cells over it.
bool reached_inside(const HitList& hits, const HitEntry& entry, const Rect& seen) {
  constexpr int kCells = 8;
  const OverlayHitTarget own{entry.kind, std::string(entry.text)};
  for (int row = 0; row < kCells; ++row) {
    for (int column = 0; column < kCells; ++column) {
      const Point point{seen.left + (seen.right - seen.left) * (column + 0.5) / kCells,
                        seen.top + (seen.bottom - seen.top) * (row + 0.5) / kCells};
      if (hit_test(hits, point) == own) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::optional<TextField> settings_text_mode(const NativeOverlayState* snapshot) {
  if (snapshot == nullptr || snapshot->settings.status != NativeSettingsStatus::kOpen) {
    return std::nullopt;
  }
  if (snapshot->settings.hotkey_capture) {
    return TextField::kHotkeyCapture;
  }
  if (snapshot->settings.console_path_editing) {
    return TextField::kConsolePath;
  }
  return std::nullopt;
}

bool text_field_drawn(const OverlayViewState& state, const NativeOverlayState* snapshot) {
  if (!state.text_input || snapshot == nullptr) {
    return false;
  }
  const TextInput& input = *state.text_input;
  // The settings draw one text mode at a time: the other one's row takes no characters.
  if ((input.field == TextField::kHotkeyCapture || input.field == TextField::kConsolePath) &&
      settings_text_mode(snapshot) != input.field) {
    return false;
  }
  const std::optional<OverlayView> view = build_overlay_view(snapshot);
  const HitList hits = overlay_hit_list(layout_input(state, state.client, &*view));
  const Rect client{0, 0, state.client.width, state.client.height};
  for (const HitEntry& entry : hits) {
    if (!marks_field(entry, input)) {
      continue;
    }
    const Rect seen = intersect(entry.rect, client);
    if (seen.left > seen.right || seen.top > seen.bottom) {
      continue;
    }
    if (reached_inside(hits, entry, seen)) {
      return true;
    }
  }
  return false;
}

bool action_ends_text_input(OverlayActionName action, TextField field) {
  // Opening the search over the search changes nothing.
  if (field == TextField::kSearch && action == A::search_open) {
    return false;
  }
  return opens_over(action) || closes(action, field);
}

void settle_text_input(OverlayViewState& state, const NativeOverlayState* snapshot,
                       std::span<const NativeOverlayAction> sent) {
  std::optional<TextInput>& input = state.text_input;
  if (!input) {
    return;
  }
  for (const NativeOverlayAction& action : sent) {
    if (action_ends_text_input(action.action, input->field)) {
      input.reset();
      return;
    }
  }
  if (!text_field_drawn(state, snapshot)) {
    input.reset();
    return;
  }
  if (input->field == TextField::kNote && details_note_editing(*snapshot, input->key)) {
    input->awaiting_page = false;
  }
}

}  // namespace orlu::native_overlay
