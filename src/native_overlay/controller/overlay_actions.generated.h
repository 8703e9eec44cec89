// Generated from config/overlay-actions.json by tools/contracts
// (npm run contracts in web/); edit that file, not this one.
// clang-format off
#pragma once

// X(identifier, name, carries row_key, carries field, carries value) for each of the overlay's
// actions, in the file's order.
#define ORLU_OVERLAY_ACTIONS(X) \
  X(open, "open", true, false, false) \
  X(details_note_edit, "details_note_edit", true, false, false) \
  X(details_note_save, "details_note_save", true, false, false) \
  X(details_note_delete, "details_note_delete", true, false, false) \
  X(details_note_cancel, "details_note_cancel", true, false, false) \
  X(details_note_append, "details_note_append", true, false, true) \
  X(details_note_backspace, "details_note_backspace", true, false, false) \
  X(search_open, "search_open", false, false, false) \
  X(search_close, "search_close", false, false, false) \
  X(search_submit, "search_submit", false, false, false) \
  X(search_result, "search_result", false, false, true) \
  X(search_details_back, "search_details_back", false, false, true) \
  X(search_append, "search_append", false, false, true) \
  X(search_backspace, "search_backspace", false, false, false) \
  X(select_category, "select_category", false, false, true) \
  X(submit, "submit", false, false, false) \
  X(cancel, "cancel", false, false, false) \
  X(append, "append", false, true, true) \
  X(backspace, "backspace", false, true, false) \
  X(settings_open, "settings_open", false, false, false) \
  X(settings_close, "settings_close", false, false, false) \
  X(settings_copy_id, "settings_copy_id", false, false, false) \
  X(settings_hotkey_change, "settings_hotkey_change", false, false, false) \
  X(settings_hotkey_reset, "settings_hotkey_reset", false, false, false) \
  X(settings_hotkey_key, "settings_hotkey_key", false, false, true) \
  X(settings_update_check, "settings_update_check", false, false, false) \
  X(settings_console_reread, "settings_console_reread", false, false, false) \
  X(settings_console_path_edit, "settings_console_path_edit", false, false, false) \
  X(settings_console_path_save, "settings_console_path_save", false, false, false) \
  X(settings_console_path_append, "settings_console_path_append", false, false, true) \
  X(settings_console_path_backspace, "settings_console_path_backspace", false, false, false) \
  X(my_complaints_open, "my_complaints_open", false, false, false) \
  X(my_complaints_close, "my_complaints_close", false, false, false) \
  X(my_complaints_retry, "my_complaints_retry", false, false, false) \
  X(footer_changelog_toggle, "footer_changelog_toggle", false, false, false) \
  X(footer_telegram, "footer_telegram", false, false, false) \
  X(footer_feedback_toggle, "footer_feedback_toggle", false, false, false) \
  X(footer_feedback_submit, "footer_feedback_submit", false, false, false) \
  X(footer_feedback_append, "footer_feedback_append", false, false, true) \
  X(footer_feedback_backspace, "footer_feedback_backspace", false, false, false) \
  X(footer_update, "footer_update", false, false, false) \
  X(footer_close, "footer_close", false, false, false)
// clang-format on
