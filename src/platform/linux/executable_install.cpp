/*
 * Replaces a program file by writing the new one under a temporary name in the same folder and
 * renaming it over the target. A caller creates the staged file, appends the bytes, may read them
 * back, and then puts it in place, which closes the descriptor and so ends appending and reading.
 * Until the rename succeeds the target is untouched, and the destructor deletes a file that was
 * not placed. The process ID in the temporary name lets a later run find what ended processes
 * left.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/environment.h"
#include "platform/executable_install.h"
#include "platform/leftover_files.h"
#include "platform/linux/eintr.h"
#include "platform/linux/system_error.h"
#include "platform/linux/unique_fd.h"
#include "platform/processes.h"

namespace orlu::platform {
namespace {

// ".<name>.update-", which the process ID follows.
std::string staged_name_prefix(const Path& target) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on the chained "+" in release.
  std::string prefix = ".";
  prefix += target.filename().string();
  prefix += ".update-";
  return prefix;
}

}  // namespace

void remove_staged_leftovers_beside(const Path& target) {
  const std::string prefix = staged_name_prefix(target);
  // With an empty suffix the digits must run to the end of the name: for the target "app",
  // ".app.update-42" gives 42 and ".app.update-42x" gives none.
  remove_leftovers_of_ended_processes(
      real_file_system(), real_process_table(), current_process_id(), target.parent_path(),
      [&prefix](std::string_view name) { return process_id_between(name, prefix, ""); });
}

Result<std::unique_ptr<StagedExecutable>> StagedExecutable::create_beside(const Path& target) {
  const Path folder = target.parent_path();
  if (folder.empty()) {
    return error("the program path has no folder");
  }
  remove_staged_leftovers_beside(target);
  std::string temp_name = staged_name_prefix(target);
  temp_name += std::to_string(::getpid());
  Path temp = folder / temp_name;
  ::unlink(temp.c_str());  // a leftover of an earlier attempt by a process of the same id
  // O_EXCL fails if something takes the name after the unlink. Mode 0700 keeps the unfinished file
  // to its owner until put_in_place sets the final mode.
  const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
  if (fd < 0) {
    return Error{"cannot write the new program: " + linux_impl::system_error(errno).text};
  }
  return std::unique_ptr<StagedExecutable>(new StagedExecutable(target, std::move(temp), fd));
}

StagedExecutable::~StagedExecutable() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
  if (!placed_) {
    ::unlink(path_.c_str());
  }
}

Status StagedExecutable::append(std::string_view bytes) {
  if (fd_ < 0) {
    return error("the new program is already closed");
  }
  if (Status written = linux_impl::write_all(fd_, bytes); !written) {
    return Error{"cannot write the new program: " + written.error()};
  }
  // Counts only pieces written in full; read_back uses this as the length it must find.
  size_ += bytes.size();
  return {};
}

Status StagedExecutable::read_back(const std::function<void(std::string_view piece)>& piece) const {
  if (fd_ < 0) {
    return error("the new program is already closed");
  }
  std::string buffer(std::size_t{1} << 20, '\0');
  for (std::uint64_t offset = 0; offset < size_;) {
    // pread leaves the descriptor's own position alone, so more bytes can be appended after
    // reading back.
    const ssize_t got = linux_impl::retry_on_eintr(
        [&] { return ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset)); });
    if (got < 0) {
      return Error{"cannot read the new program back: " + linux_impl::system_error(errno).text};
    }
    if (got == 0) {
      return error("the new program file is shorter than what was written");
    }
    piece(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    offset += static_cast<std::uint64_t>(got);
  }
  return {};
}

Status StagedExecutable::put_in_place() {
  if (fd_ < 0) {
    return error("the new program is already closed");
  }
  // The new file takes over the permission bits of the program it replaces; 0755 serves when there
  // is none to ask.
  mode_t mode = 0755;
  if (struct stat info{}; ::stat(target_.c_str(), &info) == 0) {
    mode = info.st_mode & 07777;
  }
  Status written;
  if (::fchmod(fd_, mode) != 0) {
    written = linux_impl::system_error(errno);
  }
  // Flushed before the rename, so that a crash cannot leave the target's name on a file whose
  // bytes never reached the disk.
  if (written && ::fsync(fd_) != 0) {
    written = linux_impl::system_error(errno);
  }
  // Closes even after an earlier failure; testing `written` second keeps the first error from
  // being replaced.
  if (::close(fd_) != 0 && written) {
    written = linux_impl::system_error(errno);
  }
  fd_ = -1;
  if (written && ::rename(path_.c_str(), target_.c_str()) != 0) {
    written = linux_impl::system_error(errno);
  }
  if (!written) {
    return Error{"cannot write the new program: " + written.error()};
  }
  // Set before the folder is flushed, because the temporary name is gone once the rename
  // succeeded. An error from here on therefore means the new program is already installed.
  placed_ = true;
  if (Status synced = real_file_system().sync_directory(target_.parent_path()); !synced) {
    return Error{"the new program is in place but its folder was not flushed: " + synced.error()};
  }
  return {};
}

}  // namespace orlu::platform
