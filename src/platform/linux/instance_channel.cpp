#include "platform/instance_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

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

constexpr const char* kSocketName = "instance.sock";
constexpr std::string_view kShowRequest = "show";
constexpr std::string_view kShownAnswer = "shown";
// A request or an answer is one short line; more is not read.
constexpr std::size_t kLineLimit = 256;
// How long the serving copy waits for a connected client's request before it drops the client.
constexpr auto kRequestPatience = std::chrono::seconds(2);
constexpr auto kRetryPause = std::chrono::milliseconds(100);

Result<sockaddr_un> socket_address(const Path& folder) {
  const std::string path = (folder / kSocketName).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    return error("the socket path " + path + " is too long");
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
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

class SocketInstanceChannel final : public InstanceChannel {
 public:
  SocketInstanceChannel(unique_fd listener, std::string path, WakeSignal stop,
                        std::function<Status()> show)
      : listener_(std::move(listener)),
        path_(std::move(path)),
        stop_(std::move(stop)),
        show_(std::move(show)) {}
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
  // The channel's thread: one client at a time until the owner stops it.
  void serve() {
    while (!stopping_) {
      InputWaitItem items[] = {{listener_.get(), false}, {stop_.poll_handle(), false}};
      if (Status waited = wait_for_input(items, std::nullopt); !waited) {
        return;
      }
      if (stopping_ || !items[0].ready) {
        continue;
      }
      unique_fd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (client.valid() && peer_is_this_user(client.get())) {
        answer(client.get());
      }
    }
  }

  void answer(int client) {
    Result<std::string> request = read_line(client, Clock::now() + kRequestPatience);
    if (!request) {
      return;
    }
    std::string reply;
    if (*request == kShowRequest) {
      const Status shown = show_();
      reply = shown ? std::string(kShownAnswer) : "error: " + shown.error();
    } else {
      reply = "error: unknown request";
    }
    (void)linux_impl::write_all(client, reply + "\n", linux_impl::FdKind::socket);
  }

  unique_fd listener_;
  std::string path_;
  WakeSignal stop_;
  std::function<Status()> show_;
  std::atomic<bool> stopping_{false};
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
    retry = failure == ENOENT || failure == ECONNREFUSED || failure == EAGAIN;
    return Error{system_error(failure)};
  }
  if (!peer_is_this_user(fd.get())) {
    return error("the channel is served by another user");
  }
  return fd;
}

}  // namespace

Result<std::unique_ptr<InstanceChannel>> serve_instance_channel(const Path& folder,
                                                                std::function<Status()> show) {
  Result<sockaddr_un> address = socket_address(folder);
  if (!address) {
    return Error{address.error()};
  }
  unique_fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener.valid()) {
    return Error{system_error(errno)};
  }
  // Whatever an earlier copy left under the name goes (the lock says that copy is gone).
  if (::unlink(address->sun_path) != 0 && errno != ENOENT) {
    return error(std::string("cannot replace ") + address->sun_path + ": " +
                 system_error(errno).text);
  }
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return error(std::string("cannot bind ") + address->sun_path + ": " + system_error(errno).text);
  }
  // Others' processes are refused by their credentials anyway; the file says so too.
  (void)::chmod(address->sun_path, 0600);
  if (::listen(listener.get(), 8) != 0) {
    return Error{system_error(errno)};
  }
  Result<WakeSignal> stop = create_wake_signal();
  if (!stop) {
    return Error{stop.error()};
  }
  auto channel = std::make_unique<SocketInstanceChannel>(std::move(listener), address->sun_path,
                                                         std::move(*stop), std::move(show));
  if (Status started = channel->start(); !started) {
    return Error{started.error()};
  }
  return std::unique_ptr<InstanceChannel>(std::move(channel));
}

Status ask_running_copy_to_show(const Path& folder, std::chrono::milliseconds patience) {
  Result<sockaddr_un> address = socket_address(folder);
  if (!address) {
    return Error{address.error()};
  }
  const auto deadline = Clock::now() + patience;
  for (;;) {
    bool retry = false;
    Result<unique_fd> connection = connect_to(*address, retry);
    if (!connection) {
      if (!retry || Clock::now() + kRetryPause > deadline) {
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
