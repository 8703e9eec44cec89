// The overlay's actions as the page receives them: the event "native-overlay-action" with
// {action, row_key, field, value}, a value an action does not carry written as null. The names
// and what each carries come from config/overlay-actions.json and the event's name from
// config/events.json, which the page reads too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "native_overlay/controller/overlay_actions.generated.h"
#include "support/events.generated.h"

namespace orlu::native_overlay {

inline constexpr std::string_view kOverlayActionEvent = events::kNativeOverlayAction;

enum class OverlayActionName : std::uint8_t {
#define ORLU_OVERLAY_ACTION_ENUM(id, name, row_key, field, value) id,
  ORLU_OVERLAY_ACTIONS(ORLU_OVERLAY_ACTION_ENUM)
#undef ORLU_OVERLAY_ACTION_ENUM
};

inline constexpr std::size_t kOverlayActionCount = 0
#define ORLU_OVERLAY_ACTION_COUNT(id, name, row_key, field, value) +1
    ORLU_OVERLAY_ACTIONS(ORLU_OVERLAY_ACTION_COUNT)
#undef ORLU_OVERLAY_ACTION_COUNT
    ;

std::string_view overlay_action_name(OverlayActionName action);

// Which of the three values an action carries; the others are always null.
struct OverlayActionSlots {
  bool row_key = false;
  bool field = false;
  bool value = false;
};
OverlayActionSlots overlay_action_slots(OverlayActionName action);

struct NativeOverlayAction {
  OverlayActionName action = OverlayActionName::cancel;
  std::optional<std::string> row_key;
  std::optional<std::string> field;
  std::optional<std::string> value;
  friend bool operator==(const NativeOverlayAction&, const NativeOverlayAction&) = default;
};

// What collapsing the overlay sends, in this order, whether or not the panels are open.
inline constexpr std::array<OverlayActionName, 5> kOverlayCloseActions = {
    OverlayActionName::cancel, OverlayActionName::search_close, OverlayActionName::settings_close,
    OverlayActionName::my_complaints_close, OverlayActionName::footer_close};

// The payload, keys in the order action, row_key, field, value; absent values are null.
nlohmann::ordered_json overlay_action_json(const NativeOverlayAction& action);

}  // namespace orlu::native_overlay
