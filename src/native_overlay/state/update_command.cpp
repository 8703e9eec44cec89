/*
 * Carries one update from its JSON argument to the overlay: parse, validate, store, then tell the
 * controller. The command form does the parsing and passes the result to the typed form, which
 * does the rest. The controller hears of an update only after the store has applied it.
 */
#include "native_overlay/state/update_command.h"

#include <utility>

#include "native_overlay/state/reading.h"
#include "native_overlay/state/validation.h"
#include "support/json_reader.h"

namespace orlu::native_overlay {

Result<OverlayStateReply> update_native_overlay_state(NativeOverlayStore& store,
                                                      OverlayController& controller,
                                                      NativeOverlayState snapshot) {
  // Must come before the offer: a stored revision blocks every equal or lower one, so a bad state
  // kept here could not be replaced by a corrected one with the same number.
  if (Status valid = validate_native_overlay_state(snapshot); !valid)
    return error(valid.error());
  // The state is moved away here, so the rows are read back from the store below.
  Result<OverlayStateReply> reply = store.offer(std::move(snapshot));
  if (!reply || reply->status != OverlayStateReplyStatus::kApplied)
    return reply;

  // The store's lock is released here; the snapshot is read without it.
  if (NativeOverlayStore::Snapshot stored = store.snapshot()) {
    for (const NativePlayerRows* team : {&stored->radiant, &stored->dire}) {
      for (const NativePlayerRow& row : *team) {
        if (row.profile_avatar_url)
          controller.enqueue_avatar_request(*row.profile_avatar_url);
      }
    }
    controller.record_applied_revision(stored->revision);
  }
  controller.notify_overlay_state_changed();
  return reply;
}

Result<OverlayStateReply> update_native_overlay_state_command(NativeOverlayStore& store,
                                                              OverlayController& controller,
                                                              const nlohmann::json& args) {
  const auto found = args.is_object() ? args.find(kSnapshotKey) : args.end();
  if (!args.is_object() || found == args.end())
    return error(json_reader::invalid_args(
        kSnapshotKey, kUpdateCommandName,
        json_reader::missing_key_reason(kUpdateCommandName, kSnapshotKey)));
  // Only argument and reading failures get the invalid args text; validation errors go back as
  // they are.
  Result<NativeOverlayState> read = deserialize_native_overlay_state(*found);
  if (!read)
    return error(json_reader::invalid_args(kSnapshotKey, kUpdateCommandName, read.error()));
  return update_native_overlay_state(store, controller, std::move(read).value());
}

}  // namespace orlu::native_overlay
