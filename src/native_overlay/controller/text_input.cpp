#include "native_overlay/controller/text_input.h"

#include "native_overlay/controller/state_lookup.h"
#include "native_overlay/renderer/view_texts.h"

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

bool text_input_shown(const TextInput& input, const NativeOverlayState* snapshot,
                      const std::optional<std::string>& details_key) {
  if (snapshot == nullptr) {
    return false;
  }
  switch (input.field) {
    case TextField::kNote:
      return details_key == input.key &&
             (input.awaiting_page || details_note_editing(*snapshot, input.key));
    case TextField::kComplaint:
      return snapshot->complaint.status == NativeComplaintStatus::kEditing ||
             snapshot->complaint.status == NativeComplaintStatus::kError;
    case TextField::kSearch:
      // A search result's own details replace the search's popover while it stays open.
      return snapshot->search.status != NativeRegistrySearchStatus::kClosed &&
             !(details_key && search_result_key(*details_key));
    case TextField::kFeedback:
      // A feedback on its way, or sent, takes no more typing.
      return snapshot->footer.popover == NativeFooterPopover::kFeedback &&
             snapshot->footer.feedback_status != NativeFeedbackStatus::kSubmitting &&
             snapshot->footer.feedback_status != NativeFeedbackStatus::kSuccess;
    case TextField::kHotkeyCapture:
    case TextField::kConsolePath:
      return settings_text_mode(snapshot) == input.field;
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

void settle_text_input(std::optional<TextInput>& input, const NativeOverlayState* snapshot,
                       const std::optional<std::string>& details_key,
                       std::span<const NativeOverlayAction> sent) {
  if (!input) {
    return;
  }
  for (const NativeOverlayAction& action : sent) {
    if (action_ends_text_input(action.action, input->field)) {
      input.reset();
      return;
    }
  }
  if (!text_input_shown(*input, snapshot, details_key)) {
    input.reset();
    return;
  }
  if (input->field == TextField::kNote && details_note_editing(*snapshot, input->key)) {
    input->awaiting_page = false;
  }
}

}  // namespace orlu::native_overlay
