#include <array>
#include <string_view>

#include "native_overlay/state/validation.h"

namespace orlu::native_overlay {
namespace {

constexpr std::array<std::string_view, 7> kUpdateStatuses = {
    "idle", "checking", "available", "downloading", "installing", "up_to_date", "error"};
constexpr std::size_t kMaxChangelogItems = 8;
constexpr std::size_t kMaxMyComplaints = 50;

// One optional text of a section with its byte limit and label, in checking order.
struct OptionalText {
  const std::string* text;
  std::size_t limit;
  std::string_view label;
};

Status validate_optional_texts(std::initializer_list<OptionalText> texts) {
  for (const OptionalText& entry : texts) {
    if (Status s = validate_optional_overlay_text(*entry.text, entry.limit, entry.label); !s)
      return s;
  }
  return {};
}

bool is_update_status(std::string_view status) {
  for (std::string_view word : kUpdateStatuses) {
    if (status == word)
      return true;
  }
  return false;
}

}  // namespace

Status validate_settings_state(const NativeOverlayState& state) {
  const NativeSettingsState& s = state.settings;
  // The version is checked before the update status although it follows it among the fields.
  if (Status first = validate_optional_texts({{&s.orlu_id, 64, "settings orlu id"},
                                              {&s.hotkey, 64, "settings hotkey"},
                                              {&s.hotkey_error, 160, "settings hotkey error"},
                                              {&s.version, 32, "settings version"}});
      !first)
    return first;
  if (!is_update_status(s.update_status))
    return error("settings update status is invalid");
  return validate_optional_texts({{&s.update_message, 256, "settings update message"},
                                  {&s.console_state, 64, "settings console state"},
                                  {&s.console_message, 256, "settings console message"},
                                  {&s.console_path, 1024, "settings console path"},
                                  {&s.console_path_error, 160, "settings console path error"},
                                  {&s.match_summary, 128, "settings match summary"},
                                  {&s.gsi_summary, 256, "settings gsi summary"}});
}

Status validate_footer_state(const NativeOverlayState& state) {
  const NativeFooterState& footer = state.footer;
  if (Status s =
          validate_optional_overlay_text(footer.changelog_version, 32, "native changelog version");
      !s)
    return s;
  if (footer.changelog_items.size() > kMaxChangelogItems)
    return error("native changelog is too large");
  for (const std::string& item : footer.changelog_items) {
    if (Status s = validate_overlay_text(item, 120, "native changelog item"); !s)
      return s;
  }
  return validate_optional_texts({{&footer.feedback_text, 1600, "native feedback text"},
                                  {&footer.feedback_message, 160, "native feedback message"}});
}

Status validate_my_complaints_state(const NativeOverlayState& state) {
  const NativeMyComplaintsState& mine = state.my_complaints;
  if (mine.items.size() > kMaxMyComplaints)
    return error("native complaints list is too large");
  if (Status s = validate_optional_overlay_text(mine.message, 256, "native complaints message"); !s)
    return s;
  for (const NativeMyComplaintItem& item : mine.items) {
    if (Status s = validate_overlay_text(item.target, 128, "native complaint target"); !s)
      return s;
    if (Status s = validate_overlay_text(item.category, 64, "native complaint category"); !s)
      return s;
    if (Status s = validate_overlay_text(item.status, 32, "native complaint status"); !s)
      return s;
    if (Status s = validate_overlay_text(item.created_at, 64, "native complaint date"); !s)
      return s;
    if (Status s =
            validate_optional_texts({{&item.description, 240, "native complaint description"},
                                     {&item.moderation_comment, 240, "native moderation comment"}});
        !s)
      return s;
  }
  return {};
}

}  // namespace orlu::native_overlay
