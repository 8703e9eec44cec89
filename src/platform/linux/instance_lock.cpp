#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/linux/system_error.h"

namespace orlu::platform {
namespace {

class FileInstanceLock final : public InstanceLock {
 public:
  FileInstanceLock(int fd, bool held) : fd_(fd), held_(held) {}
  ~FileInstanceLock() override { ::close(fd_); }
  FileInstanceLock(const FileInstanceLock&) = delete;
  FileInstanceLock& operator=(const FileInstanceLock&) = delete;

  bool held() const override { return held_; }

 private:
  int fd_;
  bool held_;
};

}  // namespace

Result<std::unique_ptr<InstanceLock>> lock_instance(const Path& folder) {
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (code) {
    return error("cannot create " + folder.string() + ": " + code.message());
  }
  const Path file = folder / "instance.lock";
  // O_NOFOLLOW and O_NONBLOCK: a link or a FIFO planted in its place is refused, not followed
  // or waited on.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    return error("cannot open " + file.string() + ": " + linux_impl::system_error(errno).text);
  }
  struct stat facts {};
  if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    ::close(fd);
    return error(file.string() + " is not a regular file");
  }
  // flock belongs to the open file description, so it lasts until the process ends and a
  // second open, even in this process, does not share it.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    return std::unique_ptr<InstanceLock>(new FileInstanceLock(fd, true));
  }
  const int failure = errno;
  if (failure == EWOULDBLOCK) {
    return std::unique_ptr<InstanceLock>(new FileInstanceLock(fd, false));
  }
  ::close(fd);
  return error("cannot lock " + file.string() + ": " + linux_impl::system_error(failure).text);
}

}  // namespace orlu::platform
