#include "local_gsi/receiver.h"

#include <algorithm>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "local_gsi/gsi_connections.h"
#include "platform/tcp.h"

namespace orlu::local_gsi {
namespace {

// One accepted connection while its request is read.
struct OpenConnection {
  platform::TcpConnection socket;
  GsiRequestReader reader;
  GsiConnectionTimes times;
};

// Serves every connection from one thread: while none is open it waits in the listener's accept,
// otherwise in a single wait on the listener, the wake signal and all open connections. Runs on
// the receiver's thread until the stop flag is seen, which the stop sequence raises the wake
// signal and shuts the listener down for.
class AcceptLoop {
 public:
  AcceptLoop(std::shared_ptr<platform::TcpListener> listener,
             std::shared_ptr<const platform::WakeSignal> wake,
             std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<GsiSnapshotStore> store,
             const platform::Clock& clock, GsiReceiverOptions options)
      : listener_(std::move(listener)),
        wake_(std::move(wake)),
        stop_(std::move(stop)),
        store_(std::move(store)),
        clock_(clock),
        options_(options),
        limits_{options.read_timeout, options.connection_deadline, options.drop_grace},
        check_(static_cast<std::size_t>(kGsiBodyLimit), kGsiMaxJsonDepth) {}

  void run() {
    while (!stop_->load()) {
      if (open_.empty()) {
        accept_waiting();
        continue;
      }
      // The connections' deadlines are read on the receiver's clock. A full table with no
      // connection that may be dropped yet leaves new ones in the system's queue, and the wait
      // also ends when the first may be dropped.
      const SteadyTime before = clock_.steady_now();
      const bool accepting = has_room_at(before);
      std::optional<SteadyTime> wake_at = earliest_deadline();
      if (!accepting) {
        wake_at = std::min(*wake_at, *earliest_drop_moment(open_times(), limits_));
      }
      wait_items_.clear();
      wait_items_.push_back({wake_->poll_handle()});
      if (accepting) {
        wait_items_.push_back({listener_->poll_handle()});
      }
      first_connection_item_ = wait_items_.size();
      for (const OpenConnection& connection : open_) {
        wait_items_.push_back({connection.socket.poll_handle()});
      }
      if (Status waited = platform::wait_for_input(wait_items_, wait_before(wake_at, before));
          !waited) {
        std::this_thread::sleep_for(options_.accept_error_pause);
        continue;
      }
      if (wait_items_[0].ready) {
        wake_->clear();
        continue;  // the stop flag is looked at first
      }
      const SteadyTime now = clock_.steady_now();
      read_ready_connections(now);
      answer_expired_connections(now);
      // A listener ready again after a wait that left a connection it took open has a queue:
      // it is emptied. Otherwise one connection is taken, and the next wait, which watches the
      // listener too, tells whether another came, so a lone post costs no accept that finds
      // nothing, and sequential posts each answered at once are not taken for a queue.
      const bool listener_ready = accepting && wait_items_[1].ready;
      bool left_open = false;
      if (listener_ready) {
        left_open = accept_pending(now, queue_seen_);
      }
      queue_seen_ = left_open;
    }
    // The listener is closed by its last owner, after the stop sequence has shut it down.
    open_.clear();
  }

 private:
  // The times of the open connections, in `open_` order, for the policy functions.
  std::span<const GsiConnectionTimes> open_times() {
    times_.clear();
    for (const OpenConnection& connection : open_) {
      times_.push_back(connection.times);
    }
    return times_;
  }

  std::optional<SteadyTime> earliest_deadline() {
    return earliest_connection_deadline(open_times(), limits_);
  }

  // Whether a new connection can be taken at `now`: the table has a free place, or holds one
  // that may be dropped for it.
  bool has_room_at(SteadyTime now) {
    return open_.size() < std::max<std::size_t>(options_.max_connections, 1) ||
           connection_to_drop(open_times(), now, limits_).has_value();
  }

  // Reads what each ready connection has; those whose request is decided are answered. The
  // wait items from `first_connection_item_` on follow `open_` in order.
  void read_ready_connections(SteadyTime now) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < open_.size(); ++i) {
      if (!wait_items_[first_connection_item_ + i].ready || !read_available(open_[i], now)) {
        if (kept != i) {
          open_[kept] = std::move(open_[i]);
        }
        ++kept;
      }
    }
    open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(kept), open_.end());
  }

  // Reads until the socket has nothing more or the request is decided; true when it was
  // answered and closed.
  bool read_available(OpenConnection& connection, SteadyTime now) {
    for (;;) {
      Result<std::optional<std::size_t>> got =
          connection.socket.read_now(connection.reader.read_space());
      if (!got) {
        answer(connection, GsiRequestResult{400, std::nullopt});
        return true;
      }
      if (!got->has_value()) {
        return false;
      }
      if (**got != 0) {
        connection.times.last_input = now;
        connection.times.heard = true;
      }
      if (std::optional<GsiRequestResult> result = connection.reader.commit(**got)) {
        answer(connection, std::move(*result));
        return true;
      }
    }
  }

  // A connection silent past its read time-out, or open past its deadline, is answered 400.
  void answer_expired_connections(SteadyTime now) {
    std::erase_if(open_, [&](OpenConnection& connection) {
      if (gsi_connection_deadline(connection.times, limits_) > now) {
        return false;
      }
      answer(connection, GsiRequestResult{400, std::nullopt});
      return true;
    });
  }

  // With no connection open, the thread waits in accept itself: a post then costs its accept
  // and no wait before it, as in the plainest blocking server. The stop sequence ends the wait
  // by shutting the listener down. The accept returns as soon as the connection is
  // established, mostly before the client has written, so the connection is not read yet but
  // waited on with the others: a read now would mostly find nothing and cost a call.
  void accept_waiting() {
    Result<std::optional<platform::TcpConnection>> accepted = listener_->accept_next();
    if (!accepted) {
      pause_after_failure();
      return;
    }
    if (accepted->has_value()) {
      const SteadyTime now = clock_.steady_now();
      open_.push_back(opened(std::move(**accepted), now));
      queue_seen_ = true;  // as after the wait's accept that left one open
    }
  }

  // Accepts one connection, or with `all` what is pending, at most a table's worth per pass so
  // that a flood of connections cannot keep the open ones from being read, and only while there
  // is room: the rest wait in the system's queue. The wait has just found the listener ready, so
  // the first accept is taken at once; the later ones look whether another is pending. True
  // when a connection it took stays open.
  bool accept_pending(SteadyTime now, bool all) {
    const std::size_t limit = std::max<std::size_t>(options_.max_connections, 1);
    const std::size_t most = all ? limit : 1;
    bool left_open = false;
    for (std::size_t accepted_count = 0; accepted_count < most && has_room_at(now);
         ++accepted_count) {
      Result<std::optional<platform::TcpConnection>> accepted =
          accepted_count == 0 ? listener_->accept_next() : listener_->accept_now();
      if (!accepted) {
        pause_after_failure();
        break;
      }
      if (!accepted->has_value()) {
        break;
      }
      OpenConnection connection = opened(std::move(**accepted), now);
      // The client mostly writes its request while the wake-up reaches this thread, so it is
      // read at once: one that came with its connection is answered without a wait of its own
      // or a place in the table, which, full, then costs no other connection its own.
      if (read_available(connection, now)) {
        continue;
      }
      if (open_.size() >= limit) {
        drop_silent_longest(now);
      }
      open_.push_back(std::move(connection));
      left_open = true;
    }
    return left_open;
  }

  OpenConnection opened(platform::TcpConnection socket, SteadyTime now) {
    return OpenConnection{std::move(socket),
                          GsiRequestReader(check_, listener_->port(), store_->take_spare_buffer()),
                          GsiConnectionTimes{now, now}};
  }

  // A lasting failure is not spun on; one the stop sequence caused ends the loop at once.
  void pause_after_failure() const {
    if (!stop_->load()) {
      std::this_thread::sleep_for(options_.accept_error_pause);
    }
  }

  // Full: of the connections that may be dropped, the one silent the longest is answered as if
  // its time had run out.
  void drop_silent_longest(SteadyTime now) {
    const auto oldest = open_.begin() + static_cast<std::ptrdiff_t>(
                                            *connection_to_drop(open_times(), now, limits_));
    answer(*oldest, GsiRequestResult{400, std::nullopt});
    open_.erase(oldest);
  }

  void answer(OpenConnection& connection, GsiRequestResult result) {
    const int status = store_gsi_request(std::move(result), *store_, clock_);
    if (status == 204 && options_.on_stored_post) {
      options_.on_stored_post();
    }
    // A peer that went away, or will not take the few bytes now, misses its answer.
    (void)connection.socket.write_last_and_close(gsi_response_bytes(status));
  }

  // Shared with the stop sequence, which shuts it down from its own thread: it stays open, so
  // its handle cannot be another file's, until both are done with it.
  std::shared_ptr<platform::TcpListener> listener_;
  std::shared_ptr<const platform::WakeSignal> wake_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::shared_ptr<GsiSnapshotStore> store_;
  const platform::Clock& clock_;
  GsiReceiverOptions options_;
  GsiConnectionLimits limits_;
  JsonObjectCheck check_;
  std::vector<OpenConnection> open_;
  std::vector<platform::InputWaitItem> wait_items_;
  std::size_t first_connection_item_ = 0;  // the wait item of `open_[0]`
  // The last wait's listener took a connection that stayed open: ready again, it has a queue.
  bool queue_seen_ = false;
  std::vector<GsiConnectionTimes> times_;
};

}  // namespace

LocalGsiReceiver::LocalGsiReceiver(GsiReceiverOptions options, const platform::Clock& clock)
    : options_(options),
      clock_(clock),
      store_(std::make_shared<GsiSnapshotStore>()),
      stop_(std::make_shared<std::atomic<bool>>(false)) {}

LocalGsiReceiver::~LocalGsiReceiver() {
  stop_gsi_receiver(*this);
}

int store_gsi_request(GsiRequestResult request, GsiSnapshotStore& store,
                      const platform::Clock& clock) {
  if (request.status == 204 && request.payload) {
    const std::uint64_t received_at_ms = received_at_from_unix_millis(clock.unix_millis());
    // A poisoned store drops the post; the game is answered 204 all the same.
    (void)store.replace(received_at_ms, std::move(*request.payload));
  }
  return request.status;
}

int serve_gsi_request(ChunkSource& source, GsiSnapshotStore& store, const platform::Clock& clock) {
  return store_gsi_request(read_gsi_request(source), store, clock);
}

Status start_gsi_receiver(LocalGsiReceiver& receiver) {
  Result<platform::TcpListener> listener = platform::listen_on_loopback(receiver.options_.port);
  if (!listener) {
    return error(listener.error());
  }
  Result<platform::WakeSignal> wake = platform::create_wake_signal();
  if (!wake) {
    return error(wake.error());
  }
  receiver.wake_ = std::make_shared<const platform::WakeSignal>(std::move(*wake));
  receiver.listener_ = std::make_shared<platform::TcpListener>(std::move(*listener));
  receiver.bound_port_.store(receiver.listener_->port());
  receiver.stop_->store(false);
  auto loop = std::make_shared<AcceptLoop>(receiver.listener_, receiver.wake_, receiver.stop_,
                                           receiver.store_, receiver.clock_, receiver.options_);
  Result<platform::Thread> thread =
      platform::spawn_thread("orlu-local-gsi", 0, [loop = std::move(loop)] { loop->run(); });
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
  if (receiver.wake_) {
    receiver.wake_->raise();
  }
  // The loop holds the listener too, so it is still open here even if the loop has ended.
  const std::shared_ptr<platform::TcpListener> listener = std::exchange(receiver.listener_, {});
  if (listener) {
    listener->shut_down();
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

std::optional<std::string> get_local_gsi_snapshot_text(LocalGsiReceiver& receiver) {
  return receiver.store_->read_text();
}

}  // namespace orlu::local_gsi
