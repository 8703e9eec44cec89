#include "local_gsi/receiver.h"

#include <thread>
#include <utility>

namespace orlu::local_gsi {
namespace {

// The chunks of one accepted connection, each read bounded by the read time-out and all of them
// by the connection's deadline.
class ConnectionChunks final : public ChunkSource {
 public:
  ConnectionChunks(platform::TcpConnection& connection, const GsiReceiverOptions& options)
      : connection_(connection),
        read_timeout_(options.read_timeout),
        deadline_(std::chrono::steady_clock::now() + options.connection_deadline) {}

  Result<std::size_t> read(std::span<char> into) override {
    return connection_.read(
        into, next_read_deadline(std::chrono::steady_clock::now(), read_timeout_, deadline_));
  }

 private:
  platform::TcpConnection& connection_;
  std::chrono::milliseconds read_timeout_;
  std::chrono::steady_clock::time_point deadline_;
};

void handle_gsi_connection(platform::TcpConnection connection, GsiSnapshotStore& store,
                           const platform::Clock& clock, const GsiReceiverOptions& options) {
  ConnectionChunks chunks(connection, options);
  const int status = serve_gsi_request(chunks, store, clock);
  // A peer that went away misses its answer; nothing more to do.
  (void)connection.write_all(gsi_response_bytes(status));
  connection.close();
}

// Serves connections one at a time until the stop flag is seen. Runs on the receiver's thread.
void gsi_accept_loop(platform::TcpListener listener, std::shared_ptr<std::atomic<bool>> stop,
                     std::shared_ptr<GsiSnapshotStore> store, const platform::Clock& clock,
                     GsiReceiverOptions options) {
  while (!stop->load()) {
    // Waiting in poll() serves a connection the moment it arrives; the time-out only bounds
    // how late the stop flag is seen.
    Result<std::optional<platform::TcpConnection>> accepted =
        listener.accept(options.stop_check_interval);
    if (!accepted) {
      std::this_thread::sleep_for(options.accept_error_pause);
      continue;
    }
    if (accepted->has_value()) {
      handle_gsi_connection(std::move(**accepted), *store, clock, options);
    }
  }
  listener.close();
}

}  // namespace

LocalGsiReceiver::LocalGsiReceiver(GsiReceiverOptions options, const platform::Clock& clock)
    : options_(options),
      clock_(clock),
      store_(std::make_shared<GsiSnapshotStore>()),
      stop_(std::make_shared<std::atomic<bool>>(false)) {}

LocalGsiReceiver::~LocalGsiReceiver() {
  stop_gsi_receiver(*this);
}

std::chrono::steady_clock::time_point next_read_deadline(
    std::chrono::steady_clock::time_point now, std::chrono::milliseconds read_timeout,
    std::chrono::steady_clock::time_point connection_deadline) {
  const auto read_deadline = now + read_timeout;
  return read_deadline < connection_deadline ? read_deadline : connection_deadline;
}

int serve_gsi_request(ChunkSource& source, GsiSnapshotStore& store, const platform::Clock& clock) {
  GsiRequestResult request = read_gsi_request(source);
  if (request.status == 204 && request.payload) {
    const std::uint64_t received_at_ms = received_at_from_unix_millis(clock.unix_millis());
    // A poisoned store drops the post; the game is answered 204 all the same.
    (void)store.replace(received_at_ms, std::move(*request.payload));
  }
  return request.status;
}

Status start_gsi_receiver(LocalGsiReceiver& receiver) {
  Result<platform::TcpListener> listener = platform::listen_on_loopback(receiver.options_.port);
  if (!listener) {
    return error(listener.error());
  }
  receiver.bound_port_.store(listener->port());
  receiver.stop_->store(false);
  Result<platform::Thread> thread = platform::spawn_thread(
      "orlu-local-gsi", 0,
      [listener = std::make_shared<platform::TcpListener>(std::move(*listener)),
       stop = receiver.stop_, store = receiver.store_, &clock = receiver.clock_,
       options = receiver.options_]() mutable {
        gsi_accept_loop(std::move(*listener), stop, store, clock, options);
      });
  if (!thread) {
    return error(thread.error());
  }
  auto slot = receiver.worker_.lock();
  if (!slot) {
    thread->detach();
    return error("GSI worker unavailable");
  }
  std::optional<platform::Thread>& held = **slot;
  if (held) {
    held->detach();  // an earlier loop runs on without an owner
  }
  held = std::move(*thread);
  return {};
}

std::optional<GsiSnapshot> read_gsi_snapshot(LocalGsiReceiver& receiver) {
  return receiver.store_->read();
}

void stop_gsi_receiver(LocalGsiReceiver& receiver) {
  receiver.stop_->store(true);
  if (const std::uint16_t port = receiver.bound_port_.load(); port != 0) {
    // Wakes the loop at once instead of at its next look at the flag.
    (void)platform::connect_to_loopback(port, std::chrono::milliseconds(200));
  }
  auto slot = receiver.worker_.lock();
  if (!slot) {
    return;
  }
  std::optional<platform::Thread> thread = std::exchange(**slot, std::nullopt);
  slot.reset();
  if (thread) {
    thread->join();
  }
}

nlohmann::ordered_json get_local_gsi_snapshot(LocalGsiReceiver& receiver) {
  const std::optional<GsiSnapshot> snapshot = read_gsi_snapshot(receiver);
  if (!snapshot) {
    return nullptr;
  }
  return gsi_snapshot_json(*snapshot);
}

}  // namespace orlu::local_gsi
