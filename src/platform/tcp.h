// A narrow TCP layer for loopback servers: a listener bound to 127.0.0.1 and its connections.
// Errors are the system's short texts. Handles close themselves; copying is deleted.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "support/result.h"

namespace orlu::platform {

class TcpConnection {
 public:
  TcpConnection() = default;
  explicit TcpConnection(int fd) : fd_(fd) {}
  TcpConnection(TcpConnection&& other) noexcept;
  TcpConnection& operator=(TcpConnection&& other) noexcept;
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;
  ~TcpConnection();

  // Reads what is there, at most `into.size()` bytes, waiting until `deadline` for the first
  // byte; 0 means the peer closed its side. Waiting past the deadline fails with "timed out".
  Result<std::size_t> read(std::span<char> into, std::chrono::steady_clock::time_point deadline);
  // Reads what is there now, at most `into.size()` bytes, without waiting: empty when nothing
  // has come yet, 0 when the peer closed its side.
  Result<std::optional<std::size_t>> read_now(std::span<char> into);
  // Writes all bytes (retrying interrupted writes); a closed peer is an error, never a signal.
  Status write_all(std::string_view bytes);
  // Writes the connection's last bytes and closes it: the bytes wait for the close, so they and
  // the end of the stream go to the peer together (one segment for a short answer).
  Status write_last_and_close(std::string_view bytes);
  void close();
  // The handle to wait on for input (see platform/input_wait.h).
  int poll_handle() const { return fd_; }

 private:
  int fd_ = -1;
};

class TcpListener {
 public:
  TcpListener() = default;
  TcpListener(TcpListener&& other) noexcept;
  TcpListener& operator=(TcpListener&& other) noexcept;
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;
  ~TcpListener();

  // The port actually bound (useful after binding port 0).
  std::uint16_t port() const { return port_; }
  // Waits up to `timeout` for a pending connection and accepts it; empty when none came.
  Result<std::optional<TcpConnection>> accept(std::chrono::milliseconds timeout);
  // Waits as long as it takes for a connection and accepts it in non-blocking mode (its writes
  // fail rather than wait): one system call when one is pending or comes. Fails with "listener
  // shut down" after `shut_down`, also when that ends the wait from another thread; empty when
  // the peer gave up before it was taken.
  Result<std::optional<TcpConnection>> accept_next();
  // Accepts a pending connection without waiting, as `accept_next` does; empty when none is
  // pending (a look at the listener first, as its accept itself waits).
  Result<std::optional<TcpConnection>> accept_now();
  // Refuses connections from now on and ends every accept that waits, now or later, on any
  // thread. Safe beside a waiting accept; the handle stays open until `close`.
  void shut_down();
  void close();
  // The handle to wait on for pending connections (see platform/input_wait.h).
  int poll_handle() const { return fd_; }

 private:
  friend Result<TcpListener> listen_on_loopback(std::uint16_t port);
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// A listener on 127.0.0.1:`port` (0: a free port) with SO_REUSEADDR, backlog 128; its accepts
// wait (see `accept_now` for one that does not).
Result<TcpListener> listen_on_loopback(std::uint16_t port);

// Opens a connection to 127.0.0.1:`port`, waiting at most `timeout` for it to be established.
Result<TcpConnection> connect_to_loopback(std::uint16_t port, std::chrono::milliseconds timeout);

}  // namespace orlu::platform
