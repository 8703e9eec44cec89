#include "native_overlay/state/store.h"

#include <utility>

namespace orlu::native_overlay {

nlohmann::ordered_json overlay_state_reply_json(const OverlayStateReply& reply) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["status"] = json_reader::enum_text(reply.status);
  json["revision"] = reply.revision;
  return json;
}

NativeOverlayStore::Snapshot NativeOverlayStore::snapshot() {
  auto held = latest_.lock();
  if (!held)
    return nullptr;
  return **held;
}

Result<OverlayStateReply> NativeOverlayStore::offer(NativeOverlayState state) {
  const std::uint64_t revision = state.revision;
  // Moved, never copied, into its shared home before the lock is taken.
  Snapshot incoming = std::make_shared<const NativeOverlayState>(std::move(state));
  Snapshot replaced;
  {
    auto held = latest_.lock();
    if (!held)
      return error("native overlay state unavailable");
    Snapshot& latest = **held;
    if (latest && latest->revision >= revision)
      return OverlayStateReply{OverlayStateReplyStatus::kStale, latest->revision};
    replaced = std::exchange(latest, std::move(incoming));
  }
  // The replaced state is released here, after the lock.
  return OverlayStateReply{OverlayStateReplyStatus::kApplied, revision};
}

}  // namespace orlu::native_overlay
