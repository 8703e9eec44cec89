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

bool GsiSnapshotStore::replace(GsiSnapshot snapshot) {
  std::unique_lock lock(mutex_);
  if (poisoned_) {
    return false;
  }
  snapshot_ = std::move(snapshot);
  return true;
}

std::optional<GsiSnapshot> GsiSnapshotStore::read() const {
  std::shared_lock lock(mutex_);
  if (poisoned_) {
    return std::nullopt;
  }
  return snapshot_;
}

void GsiSnapshotStore::poison_for_test() {
  std::unique_lock lock(mutex_);
  poisoned_ = true;
}

}  // namespace orlu::local_gsi
