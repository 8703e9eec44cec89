/*
 * Looks up an action's wire name and slots in one compile-time table, and builds the JSON payload
 * from that name and the action's own texts.
 */
#include "native_overlay/controller/overlay_action.h"

#include <array>

namespace orlu::native_overlay {
namespace {

struct ActionEntry {
  std::string_view name;
  OverlayActionSlots slots;
};

// The lookups below index this table by enumerator value without a bounds check, so its rows must
// stand in the enum's order; both expand ORLU_OVERLAY_ACTIONS, which makes `open` value 0 and the
// first row here.
constexpr std::array<ActionEntry, kOverlayActionCount> kActions = {{
#define ORLU_OVERLAY_ACTION_ENTRY(id, name, row_key, field, value) {name, {row_key, field, value}},
    ORLU_OVERLAY_ACTIONS(ORLU_OVERLAY_ACTION_ENTRY)
#undef ORLU_OVERLAY_ACTION_ENTRY
}};

nlohmann::ordered_json text_or_null(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string_view overlay_action_name(OverlayActionName action) {
  return kActions[static_cast<std::size_t>(action)].name;
}

OverlayActionSlots overlay_action_slots(OverlayActionName action) {
  return kActions[static_cast<std::size_t>(action)].slots;
}

nlohmann::ordered_json overlay_action_json(const NativeOverlayAction& action) {
  nlohmann::ordered_json payload = nlohmann::ordered_json::object();
  payload["action"] = overlay_action_name(action.action);
  payload["row_key"] = text_or_null(action.row_key);
  payload["field"] = text_or_null(action.field);
  payload["value"] = text_or_null(action.value);
  return payload;
}

}  // namespace orlu::native_overlay
