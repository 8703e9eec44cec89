#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/executable_install.h"
#include "platform/linux/system_error.h"

namespace orlu::platform {

namespace {

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return linux_impl::system_error(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Status sync_folder(const Path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return linux_impl::system_error(errno);
  }
  const int result = ::fsync(fd);
  const int code = errno;
  ::close(fd);
  return result == 0 ? Status{} : Status{linux_impl::system_error(code)};
}

}  // namespace

Status replace_executable_atomically(const Path& target, std::string_view bytes) {
  const Path folder = target.parent_path();
  if (folder.empty()) {
    return error("the program path has no folder");
  }
  mode_t mode = 0755;
  if (struct stat info{}; ::stat(target.c_str(), &info) == 0) {
    mode = info.st_mode & 07777;
  }
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on the chained "+" in release.
  std::string temp_name = ".";
  temp_name += target.filename().string();
  temp_name += ".update-";
  temp_name += std::to_string(::getpid());
  const Path temp = folder / temp_name;
  ::unlink(temp.c_str());  // a leftover of an earlier attempt by a process of the same id
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
  if (fd < 0) {
    return Error{"cannot write the new program: " + linux_impl::system_error(errno).text};
  }
  Status written = write_all(fd, bytes);
  if (written && ::fchmod(fd, mode) != 0) {
    written = linux_impl::system_error(errno);
  }
  if (written && ::fsync(fd) != 0) {
    written = linux_impl::system_error(errno);
  }
  if (::close(fd) != 0 && written) {
    written = linux_impl::system_error(errno);
  }
  if (written && ::rename(temp.c_str(), target.c_str()) != 0) {
    written = linux_impl::system_error(errno);
  }
  if (!written) {
    ::unlink(temp.c_str());
    return Error{"cannot write the new program: " + written.error()};
  }
  if (Status synced = sync_folder(folder); !synced) {
    return Error{"the new program is in place but its folder was not flushed: " + synced.error()};
  }
  return {};
}

}  // namespace orlu::platform
