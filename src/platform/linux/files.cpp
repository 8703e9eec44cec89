/*
 * Carries out the file operations with POSIX calls and std::filesystem, turning failures into
 * error texts. Together they allow a lasting replacement: write and flush a new file, rename it
 * over the old one, then sync the folder so that the rename itself survives a crash. The object
 * has no state, so one instance serves all callers.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <system_error>

#include "platform/files.h"
#include "platform/linux/regular_file.h"
#include "platform/linux/system_error.h"
#include "platform/linux/unique_fd.h"

namespace orlu::platform {
namespace {

using linux_impl::system_error;
using linux_impl::unique_fd;

class LinuxFileSystem final : public FileSystem {
 public:
  Result<std::string> read_file(const Path& path, std::size_t max_bytes) override {
    linux_impl::OpenedForReading opened = linux_impl::open_regular_file(path);
    if (opened.outcome != linux_impl::OpenedForReading::Outcome::ok)
      return error(std::move(opened.error_text));
    // One byte more than allowed tells a file over the limit from one exactly at it.
    std::string content;
    // Adding one to SIZE_MAX would wrap to 0. With `max_bytes` 10 the limit is 11: 10 bytes read
    // are accepted, 11 are too many.
    const std::size_t limit = max_bytes == SIZE_MAX ? max_bytes : max_bytes + 1;
    if (Status read = linux_impl::read_up_to(opened.fd.get(), limit, content); !read)
      return Error{read.error()};
    if (content.size() > max_bytes)
      return error("file is too large");
    return content;
  }

  Status create_directories(const Path& path) override {
    std::error_code code;
    std::filesystem::create_directories(path, code);
    if (code)
      return error(code.message() + " (os error " + std::to_string(code.value()) + ")");
    return {};
  }

  Status write_new_file(const Path& path, std::string_view bytes) override {
    // O_EXCL makes an existing name fail instead of being overwritten. When a later step fails,
    // the new file stays on disk, and removing it is up to the caller.
    unique_fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd.valid())
      return system_error(errno);
    if (Status written = linux_impl::write_all(fd.get(), bytes); !written)
      return written;
    if (::fsync(fd.get()) != 0)
      return system_error(errno);
    // Closed by hand because a destructor could not return an error from the close.
    return fd.close();
  }

  Status rename_replacing(const Path& from, const Path& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0)
      return system_error(errno);
    return {};
  }

  Status remove_file(const Path& path) override {
    if (::unlink(path.c_str()) != 0)
      return system_error(errno);
    return {};
  }

  Status sync_directory(const Path& path) override {
    unique_fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
      return system_error(errno);
    if (::fsync(fd.get()) != 0)
      return system_error(errno);
    return {};
  }

  Result<std::vector<std::string>> list_folder(const Path& path) override {
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(path.c_str()), ::closedir);
    if (!folder)
      return system_error(errno);
    std::vector<std::string> names;
    // readdir returns null both at the end and on failure, and only errno tells the two apart, so
    // it must be 0 before the loop.
    errno = 0;
    while (const dirent* entry = ::readdir(folder.get())) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..")
        names.emplace_back(name);
    }
    if (errno != 0)
      return system_error(errno);
    return names;
  }

  bool exists(const Path& path) override {
    struct stat info {};
    // lstat does not follow links, so a symbolic link whose target is gone still counts as
    // existing. Any failure counts as absent, even one such as a folder that may not be searched.
    return ::lstat(path.c_str(), &info) == 0;
  }
};

}  // namespace

FileSystem& real_file_system() {
  static LinuxFileSystem instance;
  return instance;
}

}  // namespace orlu::platform
