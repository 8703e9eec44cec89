/*
 * Carries TCP over the IPv4 loopback address, with a listener that hands out connections and a
 * connection that reads and writes. Each class owns one descriptor, where -1 means closed; a move
 * takes it over and close_fd resets it. Calls with a deadline first go through wait_for, which
 * polls, and only then act on the socket; accept_next and read_now skip that step. Failures come
 * back as error results, and an empty optional means that nothing was there to take.
 */
#include "platform/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/linux/eintr.h"
#include "platform/linux/poll_timeout.h"
#include "platform/linux/system_error.h"
#include "platform/linux/unique_fd.h"

namespace orlu::platform {
namespace {

using linux_impl::poll_timeout;
using linux_impl::system_error;

sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port and address are stored in network byte order: 8080 (0x1F90) lies in memory as the bytes
  // 1F 90.
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Waits for `events` on `fd`; false when the deadline passed first.
Result<bool> wait_for(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    pollfd entry{fd, events, 0};
    // The timeout is worked out inside the retried call, so a wait begun again after a signal gets
    // only the time left.
    const int ready =
        linux_impl::retry_on_eintr([&] { return ::poll(&entry, 1, poll_timeout(deadline)); });
    // poll also reports errors and hang-ups that were not asked for, so true means the next call
    // on the socket will have something to report, not that data is there.
    if (ready > 0) {
      return true;
    }
    if (ready < 0) {
      return system_error(errno);
    }
    // The clock decides, not poll's zero: if poll came back a little early, the loop waits again.
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
  }
}

// Accepts one pending connection of `listener_fd` with `flags`; empty when none is pending.
Result<std::optional<TcpConnection>> accept_pending(int listener_fd, int flags) {
  // The flags apply to the new connection only; the listener keeps its own mode.
  const int fd =
      linux_impl::retry_on_eintr([&] { return ::accept4(listener_fd, nullptr, nullptr, flags); });
  if (fd < 0) {
    // The peer may have given up between poll and accept: nothing pending after all.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED) {
      return std::optional<TcpConnection>();
    }
    // A listening socket that was shut down no longer listens.
    if (errno == EINVAL) {
      return error("listener shut down");
    }
    return system_error(errno);
  }
  return std::optional<TcpConnection>(TcpConnection(fd));
}

// Waits until `deadline` for a pending connection of the blocking `listener_fd`, then accepts
// it with `flags`; empty when none came, so the accept itself never waits.
Result<std::optional<TcpConnection>> accept_by(int listener_fd,
                                               std::chrono::steady_clock::time_point deadline,
                                               int flags) {
  // poll ignores a negative descriptor, so without this check a closed listener would look like
  // one that timed out.
  if (listener_fd < 0) {
    return error("listener closed");
  }
  Result<bool> ready = wait_for(listener_fd, POLLIN, deadline);
  if (!ready) {
    return error(ready.error());
  }
  if (!*ready) {
    return std::optional<TcpConnection>();
  }
  return accept_pending(listener_fd, flags);
}

void close_fd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    // After the reset a second close does nothing; the old number may already belong to another
    // open file.
    fd = -1;
  }
}

}  // namespace

TcpConnection::TcpConnection(TcpConnection&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept {
  // Without this test a self-move would close the very descriptor it is meant to keep.
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

TcpConnection::~TcpConnection() {
  close();
}

void TcpConnection::close() {
  close_fd(fd_);
}

Result<std::size_t> TcpConnection::read(std::span<char> into,
                                        std::chrono::steady_clock::time_point deadline) {
  if (fd_ < 0) {
    return error("connection closed");
  }
  // Readiness is only a hint, so MSG_DONTWAIT keeps recv from blocking past the deadline. When no
  // data is there after all, the loop polls again with the same deadline, not a fresh one.
  for (;;) {
    Result<bool> ready = wait_for(fd_, POLLIN, deadline);
    if (!ready) {
      return error(ready.error());
    }
    if (!*ready) {
      return error("timed out");
    }
    const ssize_t got = linux_impl::retry_on_eintr(
        [&] { return ::recv(fd_, into.data(), into.size(), MSG_DONTWAIT); });
    if (got >= 0) {
      // Zero means the peer ended its stream, or that `into` was empty.
      return static_cast<std::size_t>(got);
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      return system_error(errno);
    }
  }
}

// Tells two quiet cases apart: an empty optional when no data has come yet, and an optional
// holding 0 when the peer ended its stream.
Result<std::optional<std::size_t>> TcpConnection::read_now(std::span<char> into) {
  if (fd_ < 0) {
    return error("connection closed");
  }
  const ssize_t got = linux_impl::retry_on_eintr(
      [&] { return ::recv(fd_, into.data(), into.size(), MSG_DONTWAIT); });
  if (got >= 0) {
    return std::optional<std::size_t>(static_cast<std::size_t>(got));
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK) {
    return std::optional<std::size_t>();
  }
  return system_error(errno);
}

Status TcpConnection::write_all(std::string_view bytes) {
  if (fd_ < 0) {
    return error("connection closed");
  }
  return linux_impl::write_all(fd_, bytes, linux_impl::FdKind::socket);
}

Status TcpConnection::write_last_and_close(std::string_view bytes) {
  if (fd_ < 0) {
    return error("connection closed");
  }
  Status written = linux_impl::write_all(fd_, bytes, linux_impl::FdKind::socket_before_close);
  // Closes after a failed write as well; the write's own result is kept and returned.
  close();
  return written;
}

TcpListener::TcpListener(TcpListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(other.port_) {}

TcpListener& TcpListener::operator=(TcpListener&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    // The port is copied, not cleared, so a moved-from listener still holds the number but no
    // socket.
    port_ = other.port_;
  }
  return *this;
}

TcpListener::~TcpListener() {
  close();
}

void TcpListener::close() {
  close_fd(fd_);
}

Result<std::optional<TcpConnection>> TcpListener::accept(std::chrono::milliseconds timeout) {
  return accept_by(fd_, std::chrono::steady_clock::now() + timeout, SOCK_CLOEXEC);
}

// Goes straight to accept on the blocking listener, so it waits without a time limit until a
// connection comes or shut_down ends the wait. An empty result means the peer gave up, and the
// caller may call again.
Result<std::optional<TcpConnection>> TcpListener::accept_next() {
  if (fd_ < 0) {
    return error("listener closed");
  }
  return accept_pending(fd_, SOCK_CLOEXEC | SOCK_NONBLOCK);
}

Result<std::optional<TcpConnection>> TcpListener::accept_now() {
  // With a deadline of now, wait_for gives up after the first poll that finds nothing.
  return accept_by(fd_, std::chrono::steady_clock::now(), SOCK_CLOEXEC | SOCK_NONBLOCK);
}

// Leaves the descriptor open, unlike close, so its number cannot be reused while another thread
// still waits on it.
void TcpListener::shut_down() {
  // On Linux this takes the socket out of the listening state, and an accept waiting on it,
  // or called later, fails at once with EINVAL.
  if (fd_ >= 0) {
    (void)::shutdown(fd_, SHUT_RD);
  }
}

Result<TcpListener> listen_on_loopback(std::uint16_t port) {
  // Owns the socket from here on, so each early return closes it, after errno has been read for
  // the error.
  TcpListener listener;
  // Blocking, so that a thread with nothing else to do can wait in accept itself.
  listener.fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener.fd_ < 0) {
    return system_error(errno);
  }
  const int on = 1;
  // Lets the port be bound again while connections of an earlier listener still linger in
  // TIME_WAIT.
  if (::setsockopt(listener.fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    return system_error(errno);
  }
  sockaddr_in address = loopback_address(port);
  if (::bind(listener.fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.fd_, 128) != 0) {
    return system_error(errno);
  }
  // For port 0 the kernel picks a free port at bind, so the real number is read back: asked for 0,
  // `port_` may end up as 41873.
  socklen_t length = sizeof address;
  if (::getsockname(listener.fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return system_error(errno);
  }
  listener.port_ = ntohs(address.sin_port);
  return listener;
}

Result<TcpConnection> connect_to_loopback(std::uint16_t port, std::chrono::milliseconds timeout) {
  // Non-blocking at first, so that connect returns at once and the timeout bounds the wait.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    return system_error(errno);
  }
  TcpConnection connection(fd);
  const sockaddr_in address = loopback_address(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS) {
      return system_error(errno);
    }
    Result<bool> ready = wait_for(fd, POLLOUT, std::chrono::steady_clock::now() + timeout);
    if (!ready) {
      return error(ready.error());
    }
    if (!*ready) {
      return error("timed out");
    }
    // A failed attempt makes the socket writable too, so only SO_ERROR tells success from failure.
    // The code arrives in `failure`, not in errno.
    int failure = 0;
    socklen_t length = sizeof failure;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length) != 0) {
      return system_error(errno);
    }
    if (failure != 0) {
      return system_error(failure);
    }
  }
  // Connected: writes block from here on, reads wait through poll with their deadline.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return system_error(errno);
  }
  return connection;
}

}  // namespace orlu::platform
