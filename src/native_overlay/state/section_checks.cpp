/*
 * Checks the settings, footer and own-complaints sections of a state, handing back the first rule
 * that fails and stopping there. Each public function picks its section out of the whole state,
 * binds it to `record` and runs the generated check list for that record, in which the functions
 * above serve as the hand-written steps. The complaints list adds a second level: its last step
 * runs a check list of its own for every item.
 */
#include <algorithm>
#include <string_view>

#include "native_overlay/state/check_steps.h"

namespace orlu::native_overlay {
namespace {

// ---- Settings (steps of NativeSettingsState) ------------------------------------------------

Status check_update_status(const NativeSettingsState& settings, NoContext) {
  // The text must match one entry byte for byte, so an empty or capitalised status is refused.
  if (std::find(kUpdateStatuses.begin(), kUpdateStatuses.end(), settings.update_status) ==
      kUpdateStatuses.end())
    return error("settings update status is invalid");
  return {};
}

// ---- Footer (steps of NativeFooterState) ----------------------------------------------------

Status check_changelog_items(const NativeFooterState& footer, NoContext) {
  using FooterLimits = Limits<NativeFooterState>;
  // The list is counted before its texts are looked at: 8 items pass, 9 fail.
  if (footer.changelog_items.size() > FooterLimits::changelog_items.max)
    return error("native changelog is too large");
  for (const std::string& item : footer.changelog_items) {
    if (Status s = check_text_step(item, FooterLimits::changelog_items_each.min,
                                   FooterLimits::changelog_items_each.max, "native changelog item");
        !s)
      return s;
  }
  return {};
}

// ---- Own complaints (steps of NativeMyComplaintsState and NativeMyComplaintItem) ------------

Status check_item_count(const NativeMyComplaintsState& mine, NoContext) {
  if (mine.items.size() > Limits<NativeMyComplaintsState>::items.max)
    return error("native complaints list is too large");
  return {};
}

Status validate_my_complaint(const NativeMyComplaintItem& record) {
  // The item's check list has only text rules and no step that would take a context, hence the
  // attribute.
  [[maybe_unused]] const NoContext context;
  ORLU_RUN_CHECKS(ORLU_NATIVE_MY_COMPLAINT_ITEM_CHECKS)
  return {};
}

Status check_items(const NativeMyComplaintsState& mine, NoContext) {
  for (const NativeMyComplaintItem& item : mine.items) {
    if (Status s = validate_my_complaint(item); !s)
      return s;
  }
  return {};
}

}  // namespace

Status validate_settings_state(const NativeOverlayState& state) {
  const NativeSettingsState& record = state.settings;
  [[maybe_unused]] const NoContext context;
  ORLU_RUN_CHECKS(ORLU_NATIVE_SETTINGS_STATE_CHECKS)
  return {};
}

Status validate_footer_state(const NativeOverlayState& state) {
  const NativeFooterState& record = state.footer;
  [[maybe_unused]] const NoContext context;
  ORLU_RUN_CHECKS(ORLU_NATIVE_FOOTER_STATE_CHECKS)
  return {};
}

Status validate_my_complaints_state(const NativeOverlayState& state) {
  const NativeMyComplaintsState& record = state.my_complaints;
  [[maybe_unused]] const NoContext context;
  ORLU_RUN_CHECKS(ORLU_NATIVE_MY_COMPLAINTS_STATE_CHECKS)
  return {};
}

}  // namespace orlu::native_overlay
