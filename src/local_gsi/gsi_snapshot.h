// The latest posted game state and the store the receiver keeps it in.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace orlu::local_gsi {

struct GsiSnapshot {
  std::uint64_t received_at_ms = 0;  // milliseconds since the Unix epoch, 0 before it
  nlohmann::json payload;            // always an object

  bool operator==(const GsiSnapshot&) const = default;
};

// {"received_at_ms": ..., "payload": {...}} with the keys in that order; the payload's members
// come out in ascending byte order of their keys.
nlohmann::ordered_json gsi_snapshot_json(const GsiSnapshot& snapshot);

// A clock reading in milliseconds since the epoch as stored: 0 for a clock before the epoch.
std::uint64_t received_at_from_unix_millis(std::int64_t unix_millis);

// The latest snapshot behind a read-write lock. Written only by the accept loop, read by the
// command threads. It keeps the posted JSON text, already checked, and builds the document
// only when read: posts come many times a second, reads every few seconds. A poisoned store
// (a writer that failed half-way) keeps what it had and reads as empty.
class GsiSnapshotStore {
 public:
  // Replaces the snapshot with a checked JSON object text; false (and nothing changed) when
  // the store is poisoned.
  bool replace(std::uint64_t received_at_ms, std::string payload_json);
  // The snapshot; empty when none was stored yet or the store is poisoned.
  std::optional<GsiSnapshot> read() const;
  // Test hook: poisons the store as a failed writer would.
  void poison_for_test();

 private:
  mutable std::shared_mutex mutex_;
  bool poisoned_ = false;
  struct Stored {
    std::uint64_t received_at_ms;
    std::string payload_json;
  };
  std::optional<Stored> stored_;
};

}  // namespace orlu::local_gsi
