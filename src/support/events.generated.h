// Generated from config/events.json by tools/contracts
// (npm run contracts in web/); edit that file, not this one.
// clang-format off
#pragma once

#include <string_view>

namespace orlu::events {

inline constexpr std::string_view kConsoleStatus = "console-status";
inline constexpr std::string_view kMatchIdDetected = "match-id-detected";
inline constexpr std::string_view kMatchReset = "match-reset";
inline constexpr std::string_view kNativeOverlayAction = "native-overlay-action";
inline constexpr std::string_view kOverlayEscape = "overlay-escape";

}  // namespace orlu::events
// clang-format on
