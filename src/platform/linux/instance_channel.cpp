#include "platform/instance_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/input_wait.h"
#include "platform/linux/eintr.h"
#include "platform/linux/poll_timeout.h"
#include "platform/linux/system_error.h"
#include "platform/linux/unique_fd.h"
#include "platform/thread.h"

namespace orlu::platform {
namespace {

using linux_impl::system_error;
using linux_impl::unique_fd;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kShowRequest = "show";
constexpr std::string_view kShownAnswer = "shown";
// A request or an answer is one short line; more is not read.
constexpr std::size_t kLineLimit = 256;
constexpr auto kRetryPause = std::chrono::milliseconds(100);
// Connections taken from the listener in one wake-up, so that a flood of them cannot keep the
// clients already taken from being read.
constexpr std::size_t kAcceptsPerWakeUp = 64;

Result<sockaddr_un> socket_address(const Path& folder) {
  const std::string path = (folder / std::string(kInstanceChannelSocketName)).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    return error("the socket path " + path + " is too long");
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// A directory at the socket's path: no copy can serve the channel there, and it stays (a
// stale socket or file is replaced by the copy that serves).
bool is_directory(const char* path) {
  struct stat status {};
  return ::lstat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// Whether the process at the other end of `fd` runs as this process's user.
bool peer_is_this_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == ::geteuid();
}

// One line from `fd` (without its line feed) read before `deadline`; fails on a time-out, an end
// before the line feed or a line over the limit.
Result<std::string> read_line(int fd, Clock::time_point deadline) {
  std::string line;
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    const int polled = linux_impl::retry_on_eintr(
        [&] { return ::poll(&ready, 1, linux_impl::poll_timeout(deadline)); });
    if (polled <= 0) {
      return error(polled == 0 ? "no answer in time" : system_error(errno).text);
    }
    char buffer[kLineLimit];
    const ssize_t got =
        linux_impl::retry_on_eintr([&] { return ::recv(fd, buffer, sizeof buffer, 0); });
    if (got <= 0) {
      return error(got == 0 ? "the channel closed before its answer" : system_error(errno).text);
    }
    line.append(buffer, static_cast<std::size_t>(got));
    if (const std::size_t end = line.find('\n'); end != std::string::npos) {
      line.resize(end);
      return line;
    }
    if (line.size() > kLineLimit) {
      return error("the line is too long");
    }
  }
}

// A connected client of the serving copy: what it sent so far, when it was last heard from
// (its accept, or the last bytes it sent) and when it must have sent its request.
struct PendingClient {
  unique_fd fd;
  Clock::time_point deadline;
  Clock::time_point last_heard;
  std::string received;
};

class SocketInstanceChannel final : public InstanceChannel {
 public:
  SocketInstanceChannel(unique_fd listener, std::string path, WakeSignal stop,
                        std::function<Status()> show, std::chrono::milliseconds request_patience,
                        std::size_t max_pending)
      : listener_(std::move(listener)),
        path_(std::move(path)),
        stop_(std::move(stop)),
        show_(std::move(show)),
        request_patience_(request_patience),
        max_pending_(std::max<std::size_t>(max_pending, 1)) {}
  ~SocketInstanceChannel() override {
    stopping_ = true;
    stop_.raise();
    if (thread_.joinable()) {
      thread_.join();
    }
    ::unlink(path_.c_str());
  }
  SocketInstanceChannel(const SocketInstanceChannel&) = delete;
  SocketInstanceChannel& operator=(const SocketInstanceChannel&) = delete;

  Status start() {
    auto thread = spawn_thread("orlu-instance", 0, [this] { serve(); });
    if (!thread) {
      return Error{thread.error()};
    }
    thread_ = std::move(*thread);
    return {};
  }

 private:
  // The channel's thread until the owner stops it: every client is served side by side, none
  // waited for longer than its own patience from its accept, so a silent one delays no other.
  void serve() {
    std::vector<pollfd> waits;
    while (!stopping_) {
      waits.assign({{listener_.get(), POLLIN, 0}, {stop_.poll_handle(), POLLIN, 0}});
      std::optional<Clock::time_point> earliest;
      for (const PendingClient& client : clients_) {
        waits.push_back({client.fd.get(), POLLIN, 0});
        earliest = earliest ? std::min(*earliest, client.deadline) : client.deadline;
      }
      const int timeout = earliest ? linux_impl::poll_timeout(*earliest) : -1;
      const int polled = ::poll(waits.data(), waits.size(), timeout);
      if (polled < 0 && errno != EINTR) {
        return;
      }
      if (stopping_) {
        return;
      }
      // Clients first: the indexes of `waits` follow `clients_` as it was before the accepts.
      const Clock::time_point now = Clock::now();
      std::vector<PendingClient> kept;
      kept.reserve(clients_.size());
      for (std::size_t i = 0; i < clients_.size(); ++i) {
        PendingClient& client = clients_[i];
        const bool ready = polled > 0 && waits[i + 2].revents != 0;
        if ((ready && !advance(client, now)) || now >= client.deadline) {
          continue;  // answered, failed or out of time: closed as it goes
        }
        kept.push_back(std::move(client));
      }
      clients_ = std::move(kept);
      if (polled > 0 && waits[0].revents != 0) {
        accept_waiting();
      }
    }
  }

  // Takes the connections waiting on the listener, a wake-up's worth, and reads each at once: one
  // already closed takes no place, and one whose request has come is answered at once. A process
  // of another user is closed unheard. Each is timed as it is taken: answering one may take long
  // enough for others to come and go meanwhile.
  void accept_waiting() {
    for (std::size_t taken = 0; taken < kAcceptsPerWakeUp; ++taken) {
      unique_fd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!fd.valid()) {
        return;  // none left (or a failure, which the next wake-up retries)
      }
      if (!peer_is_this_user(fd.get())) {
        continue;
      }
      const Clock::time_point now = Clock::now();
      PendingClient client{std::move(fd), now + request_patience_, now, {}};
      if (!advance(client, now)) {
        continue;
      }
      make_room();
      clients_.push_back(std::move(client));
    }
  }

  // Room for one more client. Before anyone is dropped, the clients that have gone leave and the
  // requests already sent are answered; only then does the one silent the longest go.
  void make_room() {
    if (clients_.size() < max_pending_) {
      return;
    }
    const Clock::time_point now = Clock::now();
    std::erase_if(clients_, [&](PendingClient& client) { return !advance(client, now); });
    if (clients_.size() < max_pending_) {
      return;
    }
    clients_.erase(std::ranges::min_element(clients_, {}, &PendingClient::last_heard));
  }

  // Reads what `client` sent so far; false once it is done with (answered, closed or failed).
  bool advance(PendingClient& client, Clock::time_point now) {
    char buffer[kLineLimit];
    const ssize_t got = linux_impl::retry_on_eintr(
        [&] { return ::recv(client.fd.get(), buffer, sizeof buffer, 0); });
    if (got < 0) {
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    if (got == 0) {
      return false;
    }
    client.last_heard = now;
    client.received.append(buffer, static_cast<std::size_t>(got));
    const std::size_t end = client.received.find('\n');
    if (end == std::string::npos) {
      return client.received.size() <= kLineLimit;
    }
    client.received.resize(end);
    answer(client.fd.get(), client.received);
    return false;
  }

  void answer(int client, const std::string& request) {
    std::string reply;
    if (request == kShowRequest) {
      const Status shown = show_();
      reply = shown ? std::string(kShownAnswer) : "error: " + shown.error();
    } else {
      reply = "error: unknown request";
    }
    // One short line into an empty socket buffer: it goes whole or the client is gone.
    reply += "\n";
    (void)linux_impl::retry_on_eintr(
        [&] { return ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL); });
  }

  unique_fd listener_;
  std::string path_;
  WakeSignal stop_;
  std::function<Status()> show_;
  std::chrono::milliseconds request_patience_;
  std::size_t max_pending_;
  std::atomic<bool> stopping_{false};
  std::vector<PendingClient> clients_;  // in the order of their accepts
  Thread thread_;
};

// A connection to the serving copy, or the reason there is none; `retry` is set when the channel
// is not there (yet).
Result<unique_fd> connect_to(const sockaddr_un& address, bool& retry) {
  unique_fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) {
    return Error{system_error(errno)};
  }
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int failure = errno;
    // A directory there does not go away by waiting.
    if (is_directory(address.sun_path)) {
      return error(std::string(address.sun_path) +
                   " is a directory, not the running copy's channel");
    }
    retry = failure == ENOENT || failure == ECONNREFUSED || failure == EAGAIN;
    return Error{system_error(failure)};
  }
  if (!peer_is_this_user(fd.get())) {
    return error("the channel is served by another user");
  }
  return fd;
}

}  // namespace

Result<std::unique_ptr<InstanceChannel>> serve_instance_channel(
    const Path& folder, std::function<Status()> show, std::chrono::milliseconds request_patience,
    std::size_t max_pending) {
  Result<sockaddr_un> address = socket_address(folder);
  if (!address) {
    return Error{address.error()};
  }
  unique_fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener.valid()) {
    return Error{system_error(errno)};
  }
  // Whatever an earlier copy left under the name goes (the lock says that copy is gone); a
  // directory stays, and nothing can be served there.
  if (is_directory(address->sun_path)) {
    return error(std::string(address->sun_path) +
                 " is a directory, not a socket: later launches cannot reach this copy");
  }
  if (::unlink(address->sun_path) != 0 && errno != ENOENT) {
    return error(std::string("cannot replace ") + address->sun_path + ": " +
                 system_error(errno).text);
  }
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return error(std::string("cannot bind ") + address->sun_path + ": " + system_error(errno).text);
  }
  // Others' processes are refused by their credentials anyway; the file says so too.
  (void)::chmod(address->sun_path, 0600);
  if (::listen(listener.get(), SOMAXCONN) != 0) {
    return Error{system_error(errno)};
  }
  Result<WakeSignal> stop = create_wake_signal();
  if (!stop) {
    return Error{stop.error()};
  }
  auto channel = std::make_unique<SocketInstanceChannel>(std::move(listener), address->sun_path,
                                                         std::move(*stop), std::move(show),
                                                         request_patience, max_pending);
  if (Status started = channel->start(); !started) {
    return Error{started.error()};
  }
  return std::unique_ptr<InstanceChannel>(std::move(channel));
}

Status ask_running_copy_to_show(const Path& folder, std::chrono::milliseconds patience,
                                ChannelWait wait) {
  Result<sockaddr_un> address = socket_address(folder);
  if (!address) {
    return Error{address.error()};
  }
  const auto deadline = Clock::now() + patience;
  for (;;) {
    bool retry = false;
    Result<unique_fd> connection = connect_to(*address, retry);
    if (!connection) {
      if (!retry || wait == ChannelWait::served_now || Clock::now() + kRetryPause > deadline) {
        return Error{connection.error()};
      }
      std::this_thread::sleep_for(kRetryPause);
      continue;
    }
    const std::string request = std::string(kShowRequest) + "\n";
    if (Status sent = linux_impl::write_all(connection->get(), request, linux_impl::FdKind::socket);
        !sent) {
      return sent;
    }
    Result<std::string> reply = read_line(connection->get(), deadline);
    if (!reply) {
      return Error{reply.error()};
    }
    if (*reply != kShownAnswer) {
      return error(reply->starts_with("error: ") ? reply->substr(7) : "unexpected answer");
    }
    return {};
  }
}

}  // namespace orlu::platform
