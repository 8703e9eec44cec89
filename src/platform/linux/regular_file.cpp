#include "platform/linux/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/linux/system_error.h"

namespace orlu::platform::linux_impl {
namespace {

OpenedForReading failed(OpenedForReading::Outcome outcome, std::string text) {
  OpenedForReading opened;
  opened.outcome = outcome;
  opened.error_text = std::move(text);
  return opened;
}

}  // namespace

OpenedForReading open_regular_file(const Path& path) {
  using Outcome = OpenedForReading::Outcome;
  unique_fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) {
    const int code = errno;
    return failed(code == ENOENT || code == ENOTDIR ? Outcome::not_found : Outcome::failed,
                  system_error(code).text);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    return failed(Outcome::failed, system_error(errno).text);
  }
  if (!S_ISREG(info.st_mode)) {
    return failed(Outcome::failed, "not a regular file");
  }
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return failed(Outcome::failed, system_error(errno).text);
  }
  OpenedForReading opened;
  opened.fd = std::move(fd);
  return opened;
}

}  // namespace orlu::platform::linux_impl
