#include "local_gsi/gsi_snapshot.h"

namespace orlu::local_gsi {

nlohmann::ordered_json gsi_snapshot_json(const GsiSnapshot& snapshot) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["received_at_ms"] = snapshot.received_at_ms;
  // Converting from the sorted form keeps each object's members in ascending key order.
  out["payload"] = nlohmann::ordered_json(snapshot.payload);
  return out;
}

std::uint64_t received_at_from_unix_millis(std::int64_t unix_millis) {
  return unix_millis < 0 ? 0 : static_cast<std::uint64_t>(unix_millis);
}

bool GsiSnapshotStore::replace(std::uint64_t received_at_ms, std::string payload_json) {
  std::unique_lock lock(mutex_);
  if (poisoned_) {
    return false;
  }
  stored_ = Stored{received_at_ms, std::move(payload_json)};
  return true;
}

std::optional<GsiSnapshot> GsiSnapshotStore::read() const {
  std::shared_lock lock(mutex_);
  if (poisoned_ || !stored_) {
    return std::nullopt;
  }
  nlohmann::json payload = nlohmann::json::parse(stored_->payload_json, nullptr, false);
  if (!payload.is_object()) {
    return std::nullopt;  // Cannot happen for a checked text; an empty answer is the safe one.
  }
  return GsiSnapshot{stored_->received_at_ms, std::move(payload)};
}

void GsiSnapshotStore::poison_for_test() {
  std::unique_lock lock(mutex_);
  poisoned_ = true;
}

}  // namespace orlu::local_gsi
