#include "native_overlay/controller/overlay_input.h"

#include <array>
#include <utility>

#include "native_overlay/renderer/view_texts.h"
#include "support/utf8.h"

namespace orlu::native_overlay {
namespace {

using A = OverlayActionName;
using platform::KeyCode;

constexpr char32_t kBackspace = 8;
constexpr char32_t kEnter = 13;

// Controls whose click only sends their action.
constexpr std::array<std::pair<HitKind, A>, 18> kButtonActions = {{
    {HitKind::kSearchOpen, A::search_open},
    {HitKind::kSearchSubmit, A::search_submit},
    {HitKind::kSettingsOpen, A::settings_open},
    {HitKind::kSettingsClose, A::settings_close},
    {HitKind::kSettingsCopyId, A::settings_copy_id},
    {HitKind::kSettingsHotkeyChange, A::settings_hotkey_change},
    {HitKind::kSettingsHotkeyReset, A::settings_hotkey_reset},
    {HitKind::kSettingsUpdateCheck, A::settings_update_check},
    {HitKind::kSettingsConsoleReread, A::settings_console_reread},
    {HitKind::kSettingsConsolePathEdit, A::settings_console_path_edit},
    {HitKind::kSettingsConsolePathSave, A::settings_console_path_save},
    {HitKind::kMyComplaintsOpen, A::my_complaints_open},
    {HitKind::kMyComplaintsClose, A::my_complaints_close},
    {HitKind::kMyComplaintsRetry, A::my_complaints_retry},
    {HitKind::kFooterChangelogToggle, A::footer_changelog_toggle},
    {HitKind::kFooterTelegram, A::footer_telegram},
    {HitKind::kFooterFeedbackToggle, A::footer_feedback_toggle},
    {HitKind::kFeedbackSubmit, A::footer_feedback_submit},
}};

NativeOverlayAction plain(A action) {
  return {action, std::nullopt, std::nullopt, std::nullopt};
}
NativeOverlayAction for_row(A action, std::string row_key) {
  return {action, std::move(row_key), std::nullopt, std::nullopt};
}
NativeOverlayAction with_value(A action, std::string value) {
  return {action, std::nullopt, std::nullopt, std::move(value)};
}
NativeOverlayAction for_field(A action, std::string field,
                              std::optional<std::string> value = std::nullopt) {
  return {action, std::nullopt, std::move(field), std::move(value)};
}

// The details key the note actions name, or the empty text when no details are open.
std::string note_row(const OverlayViewState& state) {
  return state.details_key.value_or(std::string());
}

InputOutcome send(NativeOverlayAction action) {
  InputOutcome out;
  out.actions.push_back(std::move(action));
  return out;
}

InputOutcome unhandled() {
  InputOutcome out;
  out.handled = false;
  return out;
}

InputOutcome repainted(InputOutcome out = {}) {
  out.repaint = true;
  return out;
}

InputOutcome keyboard_taken(InputOutcome out = {}) {
  out.take_keyboard = true;
  return out;
}

// Closing the search ends typing into its field at once, before the page's answer.
InputOutcome close_search(OverlayViewState& state) {
  state.search_focused = false;
  return send(plain(A::search_close));
}

// The first open panel a click beside it closes.
InputOutcome dismiss_panel(OverlayViewState& state, const NativeOverlayState* snapshot) {
  if (snapshot == nullptr) {
    return {};
  }
  if (snapshot->search.status != NativeRegistrySearchStatus::kClosed) {
    return close_search(state);
  }
  if (snapshot->settings.status == NativeSettingsStatus::kOpen) {
    return send(plain(A::settings_close));
  }
  if (snapshot->my_complaints.status != NativeMyComplaintsStatus::kClosed) {
    return send(plain(A::my_complaints_close));
  }
  if (snapshot->footer.popover != NativeFooterPopover::kClosed) {
    state.feedback_focused = false;
    return send(plain(A::footer_close));
  }
  return {};
}

bool console_path_editing(const NativeOverlayState* snapshot) {
  return snapshot != nullptr && snapshot->settings.console_path_editing;
}

// A control character's rule: Backspace and Enter where the field has them, else the character
// typed.
InputOutcome text_edit(char32_t character, std::optional<NativeOverlayAction> backspace,
                       std::optional<NativeOverlayAction> enter, NativeOverlayAction append) {
  if (character == kBackspace) {
    return backspace ? send(std::move(*backspace)) : InputOutcome{};
  }
  if (character == kEnter && enter) {
    return send(std::move(*enter));
  }
  if (std::optional<std::string> typed = typed_character(character)) {
    append.value = std::move(*typed);
    return send(std::move(append));
  }
  return {};
}

}  // namespace

bool text_input_active(const OverlayViewState& state, const NativeOverlayState* snapshot) {
  if (snapshot == nullptr) {
    return false;
  }
  const NativeSettingsState& settings = snapshot->settings;
  return (state.focused_complaint_field &&
          snapshot->complaint.status != NativeComplaintStatus::kClosed) ||
         (snapshot->search.status != NativeRegistrySearchStatus::kClosed && state.search_focused) ||
         (settings.status == NativeSettingsStatus::kOpen &&
          (settings.hotkey_capture || settings.console_path_editing)) ||
         (snapshot->footer.popover == NativeFooterPopover::kFeedback && state.feedback_focused) ||
         state.note_input_active;
}

OverlayLayoutInput layout_input(const OverlayViewState& state, ClientSize client,
                                const OverlayView* view) {
  OverlayLayoutInput input;
  input.client = client;
  input.expanded = state.expanded;
  input.view = view;
  if (state.details_key) {
    input.details_key = *state.details_key;
  }
  if (state.expanded_card_key) {
    input.expanded_card_key = *state.expanded_card_key;
  }
  input.tracked_match_id = state.tracked_match_id;
  input.session_view = state.session_view;
  return input;
}

InputOutcome overlay_click(OverlayViewState& state, const NativeOverlayState* snapshot,
                           const std::optional<OverlayHitTarget>& target) {
  if (!target) {
    return {};
  }
  const std::string& text = target->text;
  if (target->kind == HitKind::kSearchClose) {
    return close_search(state);
  }
  for (const auto& [kind, action] : kButtonActions) {
    if (kind == target->kind) {
      return send(plain(action));
    }
  }
  switch (target->kind) {
    case HitKind::kToggleExpanded: {
      InputOutcome out;
      out.toggle_expanded = true;
      return out;
    }
    case HitKind::kSessionTab:
      state.session_view = true;
      state.details_key.reset();
      state.expanded_card_key.reset();
      return repainted(send(plain(A::footer_close)));
    case HitKind::kMatchTab:
      if (snapshot == nullptr || snapshot->lifecycle.state != NativeOverlayLifecycleState::kReady) {
        return {};
      }
      state.session_view = false;
      return repainted();
    case HitKind::kOpenDetails:
      state.expanded_card_key.reset();
      state.details_key = text;
      return repainted();
    case HitKind::kOpenComplaint:
      state.expanded_card_key.reset();
      return send(for_row(A::open, text));
    case HitKind::kToggleCard:
      if (state.expanded_card_key == text) {
        state.expanded_card_key.reset();
      } else {
        state.expanded_card_key = text;
      }
      return repainted();
    case HitKind::kCollapseCard:
      state.expanded_card_key.reset();
      return repainted();
    case HitKind::kDetailsBack: {
      state.note_input_active = false;
      InputOutcome out;
      if (state.details_key) {
        if (const auto result_key = search_result_key(*state.details_key)) {
          out = send(with_value(A::search_details_back, std::string(*result_key)));
        }
      }
      state.details_key.reset();
      return repainted(std::move(out));
    }
    case HitKind::kNoteEdit:
      state.note_input_active = true;
      state.note_edit_pending = true;
      return keyboard_taken(send(for_row(A::details_note_edit, text)));
    case HitKind::kNoteField:
      state.note_input_active = true;
      return keyboard_taken();
    case HitKind::kNoteSave:
      state.note_input_active = false;
      return send(for_row(A::details_note_save, text));
    case HitKind::kNoteDelete:
      state.note_input_active = false;
      return send(for_row(A::details_note_delete, text));
    case HitKind::kNoteCancel:
      state.note_input_active = false;
      return send(for_row(A::details_note_cancel, text));
    case HitKind::kComplaintCategoryOption:
      return send(with_value(A::select_category, text));
    case HitKind::kComplaintField:
      state.focused_complaint_field = text;
      return repainted(keyboard_taken());
    case HitKind::kComplaintSubmit:
      state.focused_complaint_field.reset();
      return send(plain(A::submit));
    case HitKind::kComplaintCancel:
      state.focused_complaint_field.reset();
      return send(plain(A::cancel));
    case HitKind::kSearchField:
      state.search_focused = true;
      return keyboard_taken();
    case HitKind::kSearchResult:
      state.expanded_card_key.reset();
      state.details_key = std::string(kSearchKeyPrefix) + text;
      return repainted(send(with_value(A::search_result, text)));
    case HitKind::kFeedbackField:
      state.feedback_focused = true;
      return keyboard_taken();
    case HitKind::kFooterUpdate:
      return send(plain(A::footer_update));
    case HitKind::kPanelDismiss:
      return dismiss_panel(state, snapshot);
    default:
      // The panels' bodies only keep the click from reaching the game.
      return {};
  }
}

InputOutcome overlay_toggled(OverlayViewState& state, bool expanded_now) {
  state.expanded = expanded_now;
  InputOutcome out;
  if (!expanded_now) {
    if (state.note_input_active) {
      out.actions.push_back(for_row(A::details_note_cancel, note_row(state)));
    }
    for (const A action : kOverlayCloseActions) {
      out.actions.push_back(plain(action));
    }
    state.details_key.reset();
    state.expanded_card_key.reset();
    state.focused_complaint_field.reset();
    state.search_focused = false;
    state.settings_input_active = false;
    state.hotkey_capture_active = false;
    state.own_complaints_open = false;
    state.feedback_focused = false;
    state.note_input_active = false;
  }
  out.follow_game_window = true;
  out.repaint = true;
  return out;
}

InputOutcome overlay_key_down(OverlayViewState& state, const NativeOverlayState* snapshot,
                              OverlayKey key, platform::ModifierSet held) {
  if (state.hotkey_capture_active) {
    if (std::optional<std::string> name = hotkey_key_name(key, held)) {
      return send(with_value(A::settings_hotkey_key, std::move(*name)));
    }
  }
  const bool is_delete = key.is(KeyCode::Delete);
  const bool is_escape = key.is(KeyCode::Escape);
  if (is_delete && console_path_editing(snapshot)) {
    return send(plain(A::settings_console_path_backspace));
  }
  if (is_escape) {
    // An open complaint takes Escape before every field.
    if (snapshot != nullptr && snapshot->complaint.status != NativeComplaintStatus::kClosed) {
      state.focused_complaint_field.reset();
      return send(plain(A::cancel));
    }
    if (state.note_input_active) {
      state.note_input_active = false;
      return send(for_row(A::details_note_cancel, note_row(state)));
    }
    if (state.search_focused) {
      return close_search(state);
    }
    if (state.settings_input_active) {
      return send(plain(A::settings_close));
    }
    if (state.own_complaints_open) {
      return send(plain(A::my_complaints_close));
    }
    if (snapshot != nullptr && snapshot->footer.popover != NativeFooterPopover::kClosed) {
      state.feedback_focused = false;
      return send(plain(A::footer_close));
    }
    return unhandled();
  }
  if (key.is_enter()) {
    return state.search_focused ? send(plain(A::search_submit)) : unhandled();
  }
  if (is_delete) {
    if (state.search_focused) {
      return send(plain(A::search_backspace));
    }
    if (state.focused_complaint_field) {
      return send(for_field(A::backspace, *state.focused_complaint_field));
    }
    if (state.feedback_focused) {
      return send(plain(A::footer_feedback_backspace));
    }
    if (state.note_input_active) {
      return send(for_row(A::details_note_backspace, note_row(state)));
    }
  }
  return unhandled();
}

InputOutcome overlay_key_up(OverlayViewState& state, OverlayKey key, platform::ModifierSet held) {
  if (!state.hotkey_capture_active || !key.is_modifier()) {
    return unhandled();
  }
  if (std::optional<std::string> name = hotkey_key_name(key, modifiers_after_release(key, held))) {
    return send(with_value(A::settings_hotkey_key, std::move(*name)));
  }
  return {};
}

InputOutcome overlay_char(OverlayViewState& state, const NativeOverlayState* snapshot,
                          char32_t character) {
  if (state.note_input_active) {
    const std::string row = note_row(state);
    return text_edit(character, for_row(A::details_note_backspace, row),
                     NativeOverlayAction{A::details_note_append, row, std::nullopt, "\n"},
                     for_row(A::details_note_append, row));
  }
  if (console_path_editing(snapshot)) {
    return text_edit(character, plain(A::settings_console_path_backspace), std::nullopt,
                     plain(A::settings_console_path_append));
  }
  if (state.feedback_focused) {
    return text_edit(character, plain(A::footer_feedback_backspace),
                     with_value(A::footer_feedback_append, "\n"), plain(A::footer_feedback_append));
  }
  if (state.focused_complaint_field) {
    const std::string& field = *state.focused_complaint_field;
    return text_edit(character, for_field(A::backspace, field), std::nullopt,
                     for_field(A::append, field));
  }
  if (state.search_focused) {
    return text_edit(character, plain(A::search_backspace), std::nullopt, plain(A::search_append));
  }
  return {};
}

std::optional<std::string> typed_character(char32_t character) {
  if (character < 0x20 || character == 0x7F || (character >= 0xD800 && character <= 0xDFFF) ||
      character > 0x10FFFF) {
    return std::nullopt;
  }
  std::string text;
  utf8::append(text, character);
  return text;
}

}  // namespace orlu::native_overlay
