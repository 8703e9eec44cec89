/*
 * Opens a path for reading and judges the open descriptor rather than the path, so a swap after
 * the open cannot change what was checked.
 */
#include "platform/linux/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/linux/system_error.h"

namespace orlu::platform::linux_impl {

OpenedForReading open_regular_file(const Path& path) {
  using Outcome = OpenedForReading::Outcome;
  unique_fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) {
    const int code = errno;
    // ENOTDIR counts as not found too: a parent in the path is no directory, so nothing can exist
    // below it.
    return {code == ENOENT || code == ENOTDIR ? Outcome::not_found : Outcome::failed, unique_fd(),
            system_error(code).text};
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    return {Outcome::failed, unique_fd(), system_error(errno).text};
  }
  if (!S_ISREG(info.st_mode)) {
    return {Outcome::failed, unique_fd(), "not a regular file"};
  }
  // The present flags are read first so that clearing O_NONBLOCK leaves the others as they were.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return {Outcome::failed, unique_fd(), system_error(errno).text};
  }
  return {Outcome::ok, std::move(fd), {}};
}

}  // namespace orlu::platform::linux_impl
