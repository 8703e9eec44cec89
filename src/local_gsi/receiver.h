// The local game-state receiver: a loopback HTTP endpoint on one thread that keeps the latest
// posted JSON object, and the command body that hands it to the page.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "local_gsi/gsi_request.h"
#include "local_gsi/gsi_snapshot.h"
#include "platform/clock.h"
#include "platform/tcp.h"
#include "platform/thread.h"
#include "support/guarded.h"
#include "support/result.h"

namespace orlu::local_gsi {

inline constexpr std::uint16_t kGsiPort = 7800;

struct GsiReceiverOptions {
  std::uint16_t port = kGsiPort;  // 0 binds a free port (tests)
  // Longest wait for one read.
  std::chrono::milliseconds read_timeout{2000};
  // Longest time one connection may take in all, so a client trickling bytes cannot hold the
  // single accept loop for long.
  std::chrono::milliseconds connection_deadline{5000};
  // How often the idle accept loop looks at the stop flag.
  std::chrono::milliseconds stop_check_interval{100};
  // Pause after a failed accept.
  std::chrono::milliseconds accept_error_pause{100};
};

// The receiver's state, owned by the shell for the life of the process. Destroying it stops the
// accept loop (waking it by a connection to itself) and joins it. `clock` must outlive the loop.
class LocalGsiReceiver {
 public:
  explicit LocalGsiReceiver(GsiReceiverOptions options = {},
                            const platform::Clock& clock = platform::real_clock());
  LocalGsiReceiver(const LocalGsiReceiver&) = delete;
  LocalGsiReceiver& operator=(const LocalGsiReceiver&) = delete;
  ~LocalGsiReceiver();

  // The port bound by the last successful start (0 before).
  std::uint16_t bound_port() const { return bound_port_.load(); }

  // Test hook: the worker slot, to poison it.
  Guarded<std::optional<platform::Thread>>& worker_slot_for_test() { return worker_; }
  GsiSnapshotStore& store_for_test() { return *store_; }

 private:
  friend Status start_gsi_receiver(LocalGsiReceiver& receiver);
  friend std::optional<GsiSnapshot> read_gsi_snapshot(LocalGsiReceiver& receiver);
  friend void stop_gsi_receiver(LocalGsiReceiver& receiver);

  GsiReceiverOptions options_;
  const platform::Clock& clock_;
  std::shared_ptr<GsiSnapshotStore> store_;
  std::shared_ptr<std::atomic<bool>> stop_;
  Guarded<std::optional<platform::Thread>> worker_;
  std::atomic<std::uint16_t> bound_port_{0};
};

// Binds 127.0.0.1 on the configured port and starts the accept loop. Fails with the socket
// error's text, or "GSI worker unavailable" when the worker slot is poisoned (the loop then runs
// on, detached). Called once, from the setup hook.
Status start_gsi_receiver(LocalGsiReceiver& receiver);

// A copy of the latest snapshot; empty before the first post or when the store is poisoned.
// Safe from any thread.
std::optional<GsiSnapshot> read_gsi_snapshot(LocalGsiReceiver& receiver);

// Sets the stop flag, wakes the accept loop by connecting to it and waits for it to end. Runs
// when the receiver is destroyed; calling it again does nothing more.
void stop_gsi_receiver(LocalGsiReceiver& receiver);

// Body of the command get_local_gsi_snapshot: null, or the snapshot's JSON form.
nlohmann::ordered_json get_local_gsi_snapshot(LocalGsiReceiver& receiver);

// Reads one request from `source`, stores its object with the clock's time, and gives the status
// to answer. The snapshot is stored before the answer is written.
int serve_gsi_request(ChunkSource& source, GsiSnapshotStore& store, const platform::Clock& clock);

// The deadline of the next read: the read time-out from now, cut at the connection's deadline.
std::chrono::steady_clock::time_point next_read_deadline(
    std::chrono::steady_clock::time_point now, std::chrono::milliseconds read_timeout,
    std::chrono::steady_clock::time_point connection_deadline);

}  // namespace orlu::local_gsi
