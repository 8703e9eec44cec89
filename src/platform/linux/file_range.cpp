#include "platform/file_range.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/linux/system_error.h"

namespace orlu::platform {
namespace {

FileRange failure(FileRange::Outcome outcome, std::string text) {
  FileRange range;
  range.outcome = outcome;
  range.error_text = std::move(text);
  return range;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

FileRange read_file_range(const Path& path, std::uint64_t offset, std::size_t max_bytes) {
  using Outcome = FileRange::Outcome;
  // Non-blocking, so that opening a pipe without a writer returns at once.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    const int code = errno;
    const Outcome outcome =
        code == ENOENT || code == ENOTDIR ? Outcome::not_found : Outcome::open_failed;
    return failure(outcome, linux_impl::system_error(code).text);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0)
    return failure(Outcome::open_failed, linux_impl::system_error(errno).text);
  if (!S_ISREG(info.st_mode))
    return failure(Outcome::open_failed, "not a regular file");
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
    return failure(Outcome::seek_failed, linux_impl::system_error(EINVAL).text);
  if (::lseek(fd.get(), static_cast<off_t>(offset), SEEK_SET) < 0)
    return failure(Outcome::seek_failed, linux_impl::system_error(errno).text);
  const auto size = static_cast<std::uint64_t>(info.st_size);
  FileRange range;
  range.bytes.reserve(static_cast<std::size_t>(
      std::min<std::uint64_t>(max_bytes, size > offset ? size - offset : 0)));
  char buffer[65536];
  while (range.bytes.size() < max_bytes) {
    const std::size_t want = std::min(sizeof buffer, max_bytes - range.bytes.size());
    const ssize_t got = ::read(fd.get(), buffer, want);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return failure(Outcome::read_failed, linux_impl::system_error(errno).text);
    }
    if (got == 0)
      break;
    range.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return range;
}

}  // namespace orlu::platform
