// NativeOverlayStore: the latest accepted view-model, in memory only, and the reply of an update.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "native_overlay/state/records.h"
#include "support/guarded.h"
#include "support/result.h"

namespace orlu::native_overlay {

#define ORLU_OVERLAY_STATE_REPLY_STATUS(X) \
  X(kApplied, "applied")                   \
  X(kStale, "stale")
ORLU_JSON_ENUM(OverlayStateReplyStatus, ORLU_OVERLAY_STATE_REPLY_STATUS)

// "applied" with the sent revision, or "stale" with the revision the store kept.
struct OverlayStateReply {
  OverlayStateReplyStatus status = OverlayStateReplyStatus::kApplied;
  std::uint64_t revision = 0;
  bool operator==(const OverlayStateReply&) const = default;
};

// The reply as the page receives it, keys in this order: {"status":"applied","revision":7}.
// (An ordered JSON value: the default DOM would sort "revision" before "status".)
nlohmann::ordered_json overlay_state_reply_json(const OverlayStateReply& reply);

class NativeOverlayStore {
 public:
  // An accepted state, shared and never changed; copy it to change it. Holding it locks nothing.
  using Snapshot = std::shared_ptr<const NativeOverlayState>;

  // Any thread: the latest accepted state, or null when there is none or the lock is poisoned.
  Snapshot snapshot();

  // Command thread, for a state that passed validation: keeps it when the store is empty or holds
  // a lower revision ("applied"), else keeps what it has ("stale" with the stored revision).
  // Fails with "native overlay state unavailable" when the lock is poisoned.
  Result<OverlayStateReply> offer(NativeOverlayState state);

  // Test hook: poisons the lock as a failing holder would.
  void poison_for_test() { latest_.poison_for_test(); }

 private:
  Guarded<Snapshot> latest_;
};

}  // namespace orlu::native_overlay
