// The local game-state receiver: a loopback HTTP endpoint that keeps the latest posted JSON
// object, and the command body that hands it to the page. One thread serves every connection
// at once through a single wait on all of them, so no client holds another back.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "local_gsi/gsi_request.h"
#include "local_gsi/gsi_snapshot.h"
#include "platform/clock.h"
#include "platform/input_wait.h"
#include "platform/tcp.h"
#include "platform/thread.h"
#include "support/guarded.h"
#include "support/result.h"

namespace orlu::local_gsi {

// Connections open at once: room for a crowd of local clients holding connections beside the
// game's, well inside the program's file-descriptor budget. A new one beyond this drops the one
// silent the longest of those that have sent bytes or have been open for the drop grace.
inline constexpr std::size_t kGsiMaxConnections = 256;

struct GsiReceiverOptions {
  std::uint16_t port = kGsiPort;  // 0 binds a free port (tests)
  // Longest wait for a connection's next bytes.
  std::chrono::milliseconds read_timeout{2000};
  // Longest time one connection may take in all, so a client trickling bytes cannot keep its
  // place for long.
  std::chrono::milliseconds connection_deadline{5000};
  std::size_t max_connections = kGsiMaxConnections;
  // How long a connection that has sent nothing is kept from being dropped for a new one; while
  // the table is full of such connections, new ones wait in the system's queue, their bytes with
  // them. A connection that has sent bytes may be dropped at once, the one silent the longest
  // first, so clients trickling bytes keep no place from the game's posts.
  std::chrono::milliseconds drop_grace{250};
  // Pause after a failed wait or accept, so a lasting failure is not spun on.
  std::chrono::milliseconds accept_error_pause{100};
  // Called on the receiver's thread after each accepted post is stored, before its answer is
  // written: a post is a sign that the game runs. Must be quick and must not throw.
  std::function<void()> on_stored_post{};
};

// The receiver's state, owned by the shell for the life of the process. Destroying it stops the
// accept loop (raising its wake signal and shutting its listener down) and joins it. `clock` must
// outlive the loop.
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
  friend std::optional<std::string> get_local_gsi_snapshot_text(LocalGsiReceiver& receiver);
  friend void stop_gsi_receiver(LocalGsiReceiver& receiver);

  GsiReceiverOptions options_;
  const platform::Clock& clock_;
  std::shared_ptr<GsiSnapshotStore> store_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::shared_ptr<const platform::WakeSignal> wake_;  // set by a successful start
  std::shared_ptr<platform::TcpListener> listener_;   // the same; the stop sequence's share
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

// Sets the stop flag, wakes the accept loop (its wake signal, and its listener shut down for a
// wait in accept) and waits for it to end. Runs when the receiver is destroyed; calling it again
// does nothing more.
void stop_gsi_receiver(LocalGsiReceiver& receiver);

// Body of the command get_local_gsi_snapshot: the snapshot's JSON form as text, written from
// the stored text without building a document; empty when the command answers null. Any thread.
std::optional<std::string> get_local_gsi_snapshot_text(LocalGsiReceiver& receiver);

// Stores the object of an accepted request with the clock's time and gives the status to
// answer. The snapshot is stored before the answer is written.
int store_gsi_request(GsiRequestResult request, GsiSnapshotStore& store,
                      const platform::Clock& clock);

// Reads one request from `source` and stores it as store_gsi_request does.
int serve_gsi_request(ChunkSource& source, GsiSnapshotStore& store, const platform::Clock& clock);

}  // namespace orlu::local_gsi
