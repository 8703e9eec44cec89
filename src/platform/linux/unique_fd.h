// An owned file descriptor and the two loops every descriptor user needs: write all bytes, and
// read up to a limit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "support/result.h"

namespace orlu::platform::linux_impl {

// Closes its descriptor when it goes; copying is deleted, moving hands the descriptor over.
class unique_fd {
 public:
  unique_fd() = default;
  explicit unique_fd(int fd) : fd_(fd) {}
  unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  unique_fd& operator=(unique_fd&& other) noexcept;
  unique_fd(const unique_fd&) = delete;
  unique_fd& operator=(const unique_fd&) = delete;
  ~unique_fd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports a failure of the close itself (a late write error on some systems).
  Status close();

 private:
  int fd_ = -1;
};

// What a descriptor is: a socket is written with send(), so that a peer gone away is an error
// (EPIPE) and never the signal that ends the process. `socket_before_close` also lets the bytes
// wait for the close that follows, so that they and the end of the stream leave together.
enum class FdKind { file, socket, socket_before_close };

// Writes every byte, retrying interrupted and short writes.
Status write_all(int fd, std::string_view bytes, FdKind kind = FdKind::file);

// Appends to `out` what the descriptor gives until its end or until `max_bytes` were appended,
// retrying interrupted reads.
Status read_up_to(int fd, std::size_t max_bytes, std::string& out);

}  // namespace orlu::platform::linux_impl
