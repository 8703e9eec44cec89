#include "local_gsi/gsi_snapshot.h"

#include <utility>

#include "local_gsi/canonical_json.h"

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

bool GsiSnapshotStore::replace(std::uint64_t received_at_ms, PostedJson payload) {
  // The last holder, the store or a reader, hands the buffer on as the spare.
  std::shared_ptr<const PostedJson> shared(
      new PostedJson(std::move(payload)), [spare = spare_](PostedJson* released) {
        std::unique_ptr<PostedJson> owned(released);
        std::string buffer = std::move(*owned).take_buffer();
        std::lock_guard lock(spare->mutex);
        if (spare->buffer.empty() || buffer.capacity() > spare->buffer.capacity()) {
          spare->buffer = std::move(buffer);
        }
      });
  std::unique_lock lock(mutex_);
  if (poisoned_) {
    return false;
  }
  stored_ = Stored{received_at_ms, std::move(shared), ++generation_};
  return true;
}

std::string GsiSnapshotStore::take_spare_buffer() {
  std::lock_guard lock(spare_->mutex);
  return std::exchange(spare_->buffer, std::string());
}

std::optional<std::string> GsiSnapshotStore::read_text() const {
  std::optional<Stored> stored;
  {
    std::shared_lock lock(mutex_);
    if (poisoned_ || !stored_) {
      return std::nullopt;
    }
    stored = stored_;
  }
  // Written outside the store's lock, so the accept loop never waits for a reader.
  std::lock_guard answer_lock(answer_mutex_);
  if (!answer_ || answer_->generation != stored->generation) {
    std::optional<std::string> payload =
        canonical_object_text(stored->payload->text(), kGsiMaxJsonDepth);
    if (!payload) {
      // Cannot happen for a checked text; the last readable answer is the safe one.
      if (!answer_) {
        return std::nullopt;
      }
      return answer_->text;
    }
    answer_ =
        Answer{stored->generation, "{\"received_at_ms\":" + std::to_string(stored->received_at_ms) +
                                       ",\"payload\":" + *payload + "}"};
  }
  return answer_->text;
}

std::optional<GsiSnapshot> GsiSnapshotStore::read() const {
  const std::optional<std::string> text = read_text();
  if (!text) {
    return std::nullopt;
  }
  const nlohmann::json answer = nlohmann::json::parse(*text, nullptr, false);
  if (!answer.is_object()) {
    return std::nullopt;
  }
  return GsiSnapshot{answer.at("received_at_ms").get<std::uint64_t>(), answer.at("payload")};
}

void GsiSnapshotStore::poison_for_test() {
  std::unique_lock lock(mutex_);
  poisoned_ = true;
}

}  // namespace orlu::local_gsi
