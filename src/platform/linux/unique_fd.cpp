/*
 * Owns a descriptor and moves bytes through plain descriptor numbers. The two loops carry on after
 * short transfers and never close the descriptor they are given, so that stays with its owner.
 */
#include "platform/linux/unique_fd.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/eintr.h"
#include "platform/linux/system_error.h"

namespace orlu::platform::linux_impl {

unique_fd& unique_fd::operator=(unique_fd&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

unique_fd::~unique_fd() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

Status unique_fd::close() {
  // Emptied before the close: Linux frees the number even when close reports an error, so a retry
  // could hit another file.
  const int fd = std::exchange(fd_, -1);
  if (fd >= 0 && ::close(fd) != 0) {
    return system_error(errno);
  }
  return {};
}

Status write_all(int fd, std::string_view bytes, FdKind kind) {
  while (!bytes.empty()) {
    const ssize_t put = retry_on_eintr([&] {
      switch (kind) {
        case FdKind::socket:
          return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        case FdKind::socket_before_close:
          return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_MORE);
        case FdKind::file:
          break;
      }
      return ::write(fd, bytes.data(), bytes.size());
    });
    if (put < 0) {
      // Bytes taken by earlier passes stay written; the error does not say how many.
      return system_error(errno);
    }
    // Without this check a write that takes nothing would repeat forever.
    if (put == 0) {
      return error("write accepted no bytes");
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return {};
}

Status read_up_to(int fd, std::size_t max_bytes, std::string& out) {
  char buffer[65536];
  std::size_t taken = 0;
  while (taken < max_bytes) {
    // Never asks past the limit: with `max_bytes` 100000 and full reads, it wants 65536, then
    // 34464.
    const std::size_t want = std::min(sizeof buffer, max_bytes - taken);
    const ssize_t got = retry_on_eintr([&] { return ::read(fd, buffer, want); });
    if (got < 0) {
      return system_error(errno);
    }
    if (got == 0) {
      break;
    }
    out.append(buffer, static_cast<std::size_t>(got));
    taken += static_cast<std::size_t>(got);
  }
  return {};
}

}  // namespace orlu::platform::linux_impl
