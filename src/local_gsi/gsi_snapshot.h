// The latest posted game state and the store the receiver keeps it in.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "local_gsi/gsi_request.h"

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
// command threads. It keeps the posted JSON text, already checked, and writes the page's
// answer only when read, once per snapshot: posts come many times a second, reads every few
// seconds. A text that cannot be read never takes the place of one that could: the last
// readable answer stays. A poisoned store (a writer that failed half-way) keeps what it had
// and reads as empty.
class GsiSnapshotStore {
 public:
  // Replaces the snapshot with a checked JSON object text; false (and nothing changed) when
  // the store is poisoned.
  bool replace(std::uint64_t received_at_ms, PostedJson payload);
  // The buffer of a replaced snapshot that nothing reads any more, for the next request to be
  // read into, so a post neither allocates nor touches fresh memory; empty when there is none.
  std::string take_spare_buffer();
  // The snapshot's JSON form as text, as gsi_snapshot_json writes it; empty when none was
  // stored yet or the store is poisoned. Any thread.
  std::optional<std::string> read_text() const;
  // The snapshot; empty when none was stored yet or the store is poisoned.
  std::optional<GsiSnapshot> read() const;
  // Test hook: poisons the store as a failed writer would.
  void poison_for_test();

 private:
  struct Stored {
    std::uint64_t received_at_ms;
    std::shared_ptr<const PostedJson> payload;
    std::uint64_t generation;
  };
  // Where a replaced snapshot's buffer goes once its last reader lets go of it.
  struct Spare {
    std::mutex mutex;
    std::string buffer;
  };
  std::shared_ptr<Spare> spare_ = std::make_shared<Spare>();

  mutable std::shared_mutex mutex_;
  bool poisoned_ = false;
  std::optional<Stored> stored_;
  std::uint64_t generation_ = 0;

  // The answer written for the latest readable snapshot, by generation.
  struct Answer {
    std::uint64_t generation = 0;
    std::string text;
  };
  mutable std::mutex answer_mutex_;
  mutable std::optional<Answer> answer_;
};

}  // namespace orlu::local_gsi
