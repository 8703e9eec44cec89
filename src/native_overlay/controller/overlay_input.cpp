/*
 * Decides what a click, toggle, key or character does to the overlay, given the view state and the
 * latest snapshot. Each event function passes its handler to with_text_input, which settles the
 * text input before and after the handler runs. The handlers send nothing themselves: they edit
 * the view state and return an InputOutcome whose actions and flags the caller carries out. Panels
 * belong to the snapshot, so closing one is only an action for the page, while details, the
 * expanded card and the session tab change here at once.
 */
#include "native_overlay/controller/overlay_input.h"

#include <array>
#include <utility>

#include "native_overlay/controller/text_input.h"
#include "native_overlay/renderer/view_texts.h"
#include "support/utf8.h"

namespace orlu::native_overlay {
namespace {

using A = OverlayActionName;
using platform::KeyCode;

// Backspace and Enter are matched here as character codes, because text fields receive them
// through overlay_char; key_down gives them no editing role and uses Enter only to submit a
// search.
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
// `value` stays empty for a backspace, and also for an append template, whose text text_edit fills
// in later.
NativeOverlayAction for_field(A action, std::string field,
                              std::optional<std::string> value = std::nullopt) {
  return {action, std::nullopt, std::move(field), std::move(value)};
}

// The field that holds the keyboard, when it is `field`.
const TextInput* holding(const OverlayViewState& state, TextField field) {
  // The pointer refers into state.text_input, so use it before that input is replaced or reset.
  return state.text_input && state.text_input->field == field ? &*state.text_input : nullptr;
}

InputOutcome send(NativeOverlayAction action) {
  InputOutcome out;
  out.actions.push_back(std::move(action));
  return out;
}

// Lets the window's default handling have the event; a default InputOutcome, by contrast, swallows
// it without effect.
InputOutcome unhandled() {
  InputOutcome out;
  out.handled = false;
  return out;
}

InputOutcome repainted(InputOutcome out = {}) {
  out.repaint = true;
  return out;
}

// The first open panel a click beside it closes.
InputOutcome dismiss_panel(const NativeOverlayState* snapshot) {
  // Without a snapshot no panel is known to be open, so the click is consumed and nothing is sent.
  if (snapshot == nullptr) {
    return {};
  }
  // One click closes one panel, in this order: search, settings, my complaints, footer. With
  // search and a footer popover both open, only search_close is sent.
  if (snapshot->search.status != NativeRegistrySearchStatus::kClosed) {
    return send(plain(A::search_close));
  }
  if (snapshot->settings.status == NativeSettingsStatus::kOpen) {
    return send(plain(A::settings_close));
  }
  if (snapshot->my_complaints.status != NativeMyComplaintsStatus::kClosed) {
    return send(plain(A::my_complaints_close));
  }
  if (snapshot->footer.popover != NativeFooterPopover::kClosed) {
    return send(plain(A::footer_close));
  }
  return {};
}

// A click on a field gives it the keyboard.
InputOutcome begin_typing(OverlayViewState& state, TextInput input, InputOutcome out = {}) {
  // Replaces any input that held the keyboard before. `out` may already carry an action, as for
  // kNoteEdit, and keeps it.
  state.text_input = std::move(input);
  out.take_keyboard = true;
  return out;
}

// Each event first ends an input whose field is not drawn, so that nothing is typed into it;
// afterwards the actions it sent end the input they close or cover, and what it changed ends the
// one whose field it took away. The keyboard is asked for only while an input still holds it.
template <class Handle>
InputOutcome with_text_input(OverlayViewState& state, const NativeOverlayState* snapshot,
                             Handle handle) {
  // Must run before the handler, which would otherwise act on an input whose field is gone, for
  // example by sending an append for a note no longer drawn.
  settle_text_input(state, snapshot);
  InputOutcome out = handle();
  settle_text_input(state, snapshot, out.actions);
  // The handler may have asked for the keyboard for an input that the second settling has just
  // ended; the window must not take it then.
  out.take_keyboard = out.take_keyboard && state.text_input.has_value();
  return out;
}

// A control character's rule: Backspace and Enter where the field has them, else the character
// typed.
InputOutcome text_edit(char32_t character, std::optional<NativeOverlayAction> backspace,
                       std::optional<NativeOverlayAction> enter, NativeOverlayAction append) {
  if (character == kBackspace) {
    return backspace ? send(std::move(*backspace)) : InputOutcome{};
  }
  // Where a field has no Enter action, code 13 falls through to typed_character, which rejects
  // everything below 0x20, so Enter is swallowed without effect.
  if (character == kEnter && enter) {
    return send(std::move(*enter));
  }
  if (std::optional<std::string> typed = typed_character(character)) {
    // The template already holds the action and its row key or field; only the value is missing.
    // Typing "a" in a note yields details_note_append with the note's key and value "a".
    append.value = std::move(*typed);
    return send(std::move(append));
  }
  return {};
}

}  // namespace

bool text_input_active(const OverlayViewState& state, const NativeOverlayState* snapshot) {
  return text_field_drawn(state, snapshot);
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

namespace {

// What target->text means depends on the kind: a row key for cards, details and notes, a category
// for a category option, a field for the complaint form, a result key for a search result.
InputOutcome click(OverlayViewState& state, const NativeOverlayState* snapshot,
                   const std::optional<OverlayHitTarget>& target) {
  if (!target) {
    return {};
  }
  const std::string& text = target->text;
  if (target->kind == HitKind::kSearchClose) {
    return send(plain(A::search_close));
  }
  // Searched before the switch, so a kind listed in the table never reaches a case below. A new
  // control that only sends a fixed action needs just a table row.
  for (const auto& [kind, action] : kButtonActions) {
    if (kind == target->kind) {
      return send(plain(action));
    }
  }
  switch (target->kind) {
    // Only asks for the flip; state.expanded is written when overlay_toggled brings the new value
    // back.
    case HitKind::kToggleExpanded: {
      InputOutcome out;
      out.toggle_expanded = true;
      return out;
    }
    // Details and the expanded card belong to the view being left, so both are dropped.
    // footer_close is sent without checking whether a popover is open, which also makes this case
    // work without a snapshot.
    case HitKind::kSessionTab:
      state.session_view = true;
      state.details_key.reset();
      state.expanded_card_key.reset();
      return repainted(send(plain(A::footer_close)));
    case HitKind::kMatchTab:
      // The match view can be chosen only while the lifecycle is ready; otherwise the click is
      // consumed and the current tab stays.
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
      // At most one card is expanded: with "a" expanded, a click on "a" collapses it, while a
      // click on "b" replaces it. An absent key compares unequal to any text.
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
      InputOutcome out;
      // The result key is derived from details_key, so the action must be built before the reset
      // below. Details that were not opened from a search result just close, with no action.
      if (state.details_key) {
        if (const auto result_key = search_result_key(*state.details_key)) {
          out = send(with_value(A::search_details_back, std::string(*result_key)));
        }
      }
      state.details_key.reset();
      return repainted(std::move(out));
    }
    // Asks the page to start editing and takes the keyboard in the same step, whereas kNoteField
    // below only takes the keyboard and sends nothing.
    case HitKind::kNoteEdit:
      return begin_typing(state, {TextField::kNote, text, true},
                          send(for_row(A::details_note_edit, text)));
    case HitKind::kNoteField:
      return begin_typing(state, {TextField::kNote, text});
    case HitKind::kNoteSave:
      return send(for_row(A::details_note_save, text));
    case HitKind::kNoteDelete:
      return send(for_row(A::details_note_delete, text));
    case HitKind::kNoteCancel:
      return send(for_row(A::details_note_cancel, text));
    case HitKind::kComplaintCategoryOption:
      return send(with_value(A::select_category, text));
    // The target's text becomes the input's key, which later typing sends as the `field` of append
    // and backspace.
    case HitKind::kComplaintField:
      return repainted(begin_typing(state, {TextField::kComplaint, text}));
    case HitKind::kComplaintSubmit:
      return send(plain(A::submit));
    case HitKind::kComplaintCancel:
      return send(plain(A::cancel));
    case HitKind::kSearchField:
      return begin_typing(state, {TextField::kSearch});
    // The prefix marks the details as coming from the search, which kDetailsBack relies on. For a
    // result "r7" the view state holds the prefix followed by "r7", while the page gets plain
    // "r7".
    case HitKind::kSearchResult:
      state.expanded_card_key.reset();
      state.details_key = std::string(kSearchKeyPrefix) + text;
      return repainted(send(with_value(A::search_result, text)));
    case HitKind::kFeedbackField:
      return begin_typing(state, {TextField::kFeedback});
    case HitKind::kFooterUpdate:
      return send(plain(A::footer_update));
    case HitKind::kPanelDismiss:
      return dismiss_panel(snapshot);
    default:
      // The panels' bodies only keep the click from reaching the game.
      return {};
  }
}

// Expanding sends no actions. Collapsing sends the five close actions, preceded by
// details_note_cancel when a note holds the keyboard, six in all. The session tab choice survives
// a collapse.
InputOutcome toggled(OverlayViewState& state, bool expanded_now) {
  state.expanded = expanded_now;
  InputOutcome out;
  if (!expanded_now) {
    // The note's key is known only from the text input, so it is read here, before the closing
    // pass of with_text_input can end that input.
    if (const TextInput* note = holding(state, TextField::kNote)) {
      out.actions.push_back(for_row(A::details_note_cancel, note->key));
    }
    for (const A action : kOverlayCloseActions) {
      out.actions.push_back(plain(action));
    }
    state.details_key.reset();
    state.expanded_card_key.reset();
  }
  out.follow_game_window = true;
  out.repaint = true;
  return out;
}

// One press undoes one thing, and the order of the checks is the priority. If a note is being
// typed while a complaint is open, Escape sends only cancel and the note keeps its text. Without a
// snapshot only the checks on the held field apply.
InputOutcome escape(OverlayViewState& state, const NativeOverlayState* snapshot) {
  // An open complaint takes Escape before every field.
  if (snapshot != nullptr && snapshot->complaint.status != NativeComplaintStatus::kClosed) {
    return send(plain(A::cancel));
  }
  if (const TextInput* note = holding(state, TextField::kNote)) {
    return send(for_row(A::details_note_cancel, note->key));
  }
  if (holding(state, TextField::kSearch)) {
    return send(plain(A::search_close));
  }
  // Escape in the console path field closes the settings as a whole, not just the path edit.
  if (holding(state, TextField::kConsolePath)) {
    return send(plain(A::settings_close));
  }
  if (snapshot != nullptr && snapshot->my_complaints.status != NativeMyComplaintsStatus::kClosed) {
    return send(plain(A::my_complaints_close));
  }
  if (snapshot != nullptr && snapshot->footer.popover != NativeFooterPopover::kClosed) {
    return send(plain(A::footer_close));
  }
  // Nothing was open that Escape closes, so the key goes on to default handling.
  return unhandled();
}

// The Delete key erases in the field that holds the keyboard.
InputOutcome erase(const TextInput& input) {
  switch (input.field) {
    case TextField::kConsolePath:
      return send(plain(A::settings_console_path_backspace));
    case TextField::kSearch:
      return send(plain(A::search_backspace));
    case TextField::kComplaint:
      return send(for_field(A::backspace, input.key));
    case TextField::kFeedback:
      return send(plain(A::footer_feedback_backspace));
    case TextField::kNote:
      return send(for_row(A::details_note_backspace, input.key));
    // A capture has no text to erase. Delete gets this far during one only when hotkey_key_name
    // returned no name for it.
    case TextField::kHotkeyCapture:
      break;
  }
  return unhandled();
}

InputOutcome key_down(OverlayViewState& state, const NativeOverlayState* snapshot, OverlayKey key,
                      platform::ModifierSet held) {
  // Capture comes first so that a key with a name, even one with a meaning below, becomes the
  // hotkey instead. A key without a name falls through to the ordinary rules.
  if (holding(state, TextField::kHotkeyCapture)) {
    if (std::optional<std::string> name = hotkey_key_name(key, held)) {
      return send(with_value(A::settings_hotkey_key, std::move(*name)));
    }
  }
  if (key.is(KeyCode::Escape)) {
    return escape(state, snapshot);
  }
  if (key.is_enter()) {
    // Only the search submits on Enter. Notes and feedback take Enter as a line break in typed().
    return holding(state, TextField::kSearch) ? send(plain(A::search_submit)) : unhandled();
  }
  if (key.is(KeyCode::Delete) && state.text_input) {
    return erase(*state.text_input);
  }
  return unhandled();
}

// A character typed into the field that holds the keyboard: Backspace and Enter where the field
// has them, else the character.
InputOutcome typed(const TextInput& input, char32_t character) {
  switch (input.field) {
    case TextField::kNote:
      // The line break is passed ready-made as "\n" because typed_character would reject code 13.
      // The other template leaves its value for text_edit to fill in.
      return text_edit(character, for_row(A::details_note_backspace, input.key),
                       NativeOverlayAction{A::details_note_append, input.key, std::nullopt, "\n"},
                       for_row(A::details_note_append, input.key));
    case TextField::kConsolePath:
      return text_edit(character, plain(A::settings_console_path_backspace), std::nullopt,
                       plain(A::settings_console_path_append));
    case TextField::kFeedback:
      return text_edit(character, plain(A::footer_feedback_backspace),
                       with_value(A::footer_feedback_append, "\n"),
                       plain(A::footer_feedback_append));
    case TextField::kComplaint:
      return text_edit(character, for_field(A::backspace, input.key), std::nullopt,
                       for_field(A::append, input.key));
    // Enter has no action here because key_down already submits the search; its character must not
    // send anything more.
    case TextField::kSearch:
      return text_edit(character, plain(A::search_backspace), std::nullopt,
                       plain(A::search_append));
    // Characters typed during a capture are swallowed, since the hotkey is taken from the key
    // events.
    case TextField::kHotkeyCapture:
      break;
  }
  return {};
}

}  // namespace

InputOutcome overlay_click(OverlayViewState& state, const NativeOverlayState* snapshot,
                           const std::optional<OverlayHitTarget>& target) {
  return with_text_input(state, snapshot, [&] { return click(state, snapshot, target); });
}

InputOutcome overlay_toggled(OverlayViewState& state, const NativeOverlayState* snapshot,
                             bool expanded_now) {
  return with_text_input(state, snapshot, [&] { return toggled(state, expanded_now); });
}

InputOutcome overlay_key_down(OverlayViewState& state, const NativeOverlayState* snapshot,
                              OverlayKey key, platform::ModifierSet held) {
  return with_text_input(state, snapshot, [&] { return key_down(state, snapshot, key, held); });
}

InputOutcome overlay_key_up(OverlayViewState& state, const NativeOverlayState* snapshot,
                            OverlayKey key, platform::ModifierSet held) {
  return with_text_input(state, snapshot, [&] {
    // Releases matter only for a hotkey made of modifiers alone: on press, more keys may still
    // follow. Any other release is left to the window.
    if (!holding(state, TextField::kHotkeyCapture) || !key.is_modifier()) {
      return unhandled();
    }
    // `held` still counts the key being released, so the name is built from the modifiers that
    // remain after it.
    if (std::optional<std::string> name =
            hotkey_key_name(key, modifiers_after_release(key, held))) {
      return send(with_value(A::settings_hotkey_key, std::move(*name)));
    }
    // A modifier release that gives no name is still consumed while the capture lasts.
    return InputOutcome{};
  });
}

InputOutcome overlay_char(OverlayViewState& state, const NativeOverlayState* snapshot,
                          char32_t character) {
  return with_text_input(state, snapshot, [&] {
    // With no input holding the keyboard, the character is consumed and nothing is sent.
    return state.text_input ? typed(*state.text_input, character) : InputOutcome{};
  });
}

// The bounds are exact: 0x1F is rejected and 0x20, the space, accepted; 0xD7FF passes and 0xD800
// does not; 0x10FFFF is the last value accepted. One character can become up to four bytes, as
// U+1F600 does.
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
