#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/files.h"
#include "platform/linux/system_error.h"

namespace orlu::platform {
namespace {

using linux_impl::system_error;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports a failure of the close itself.
  Status close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
      return system_error(errno);
    return {};
  }

 private:
  int fd_;
};

class LinuxFileSystem final : public FileSystem {
 public:
  Result<std::string> read_file(const Path& path, std::size_t max_bytes) override {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
      return system_error(errno);
    std::string content;
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR)
          continue;
        return system_error(errno);
      }
      if (got == 0)
        break;
      if (content.size() + static_cast<std::size_t>(got) > max_bytes) {
        return error("file is too large");
      }
      content.append(buffer, static_cast<std::size_t>(got));
    }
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
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0)
      return system_error(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
      if (put < 0) {
        if (errno == EINTR)
          continue;
        return system_error(errno);
      }
      done += static_cast<std::size_t>(put);
    }
    if (::fsync(fd.get()) != 0)
      return system_error(errno);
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
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
      return system_error(errno);
    if (::fsync(fd.get()) != 0)
      return system_error(errno);
    return {};
  }

  bool exists(const Path& path) override {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
  }
};

}  // namespace

FileSystem& real_file_system() {
  static LinuxFileSystem instance;
  return instance;
}

}  // namespace orlu::platform
