// The command update_native_overlay_state: read, validate, store, then queue avatars, record the
// revision and notify the overlay. Runs on the command thread; writes no diagnostic line.
#pragma once

#include <nlohmann/json.hpp>

#include "native_overlay/state/overlay_controller.h"
#include "native_overlay/state/records.h"
#include "native_overlay/state/store.h"
#include "support/result.h"

namespace orlu::native_overlay {

inline constexpr std::string_view kUpdateCommandName = "update_native_overlay_state";
inline constexpr std::string_view kSnapshotKey = "snapshot";

// For a state already read from `snapshot`: validates it, offers it to the store and, when it
// was applied, queues the avatar URLs of the radiant then dire rows, records the revision and
// notifies the controller. A refused, stale or failed update touches the controller not at all.
Result<OverlayStateReply> update_native_overlay_state(NativeOverlayStore& store,
                                                      OverlayController& controller,
                                                      NativeOverlayState snapshot);

// The whole command from its argument object: a missing or unreadable `snapshot` fails with
// "invalid args `snapshot` for command `update_native_overlay_state`: <reason>".
Result<OverlayStateReply> update_native_overlay_state_command(NativeOverlayStore& store,
                                                              OverlayController& controller,
                                                              const nlohmann::json& args);

}  // namespace orlu::native_overlay
