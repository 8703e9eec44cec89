#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "platform/linux/system_error.h"
#include "platform/linux/unique_fd.h"

namespace orlu::platform {
namespace {

class FileInstanceLock final : public InstanceLock {
 public:
  FileInstanceLock(linux_impl::unique_fd fd, bool held) : fd_(std::move(fd)), held_(held) {}

  bool held() const override { return held_; }

 private:
  linux_impl::unique_fd fd_;  // the lock lasts as long as it stays open
  bool held_;
};

// Failures that mean the folder takes no new or changed files (a read-only home, a folder of
// another user, a full disk), which the error text says first.
bool cannot_write(int failure) {
  return failure == EROFS || failure == EACCES || failure == EPERM || failure == ENOSPC ||
         failure == EDQUOT;
}

std::string failure_text(int failure, const std::string& what) {
  return (cannot_write(failure) ? "cannot be written: " : "") + what + ": " +
         linux_impl::system_error(failure).text;
}

}  // namespace

Result<std::unique_ptr<InstanceLock>> lock_instance(const Path& folder) {
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (code) {
    return error(failure_text(code.value(), "cannot create " + folder.string()));
  }
  const Path file = folder / "instance.lock";
  // O_NOFOLLOW and O_NONBLOCK: a link or a FIFO planted in its place is refused, not followed
  // or waited on.
  linux_impl::unique_fd fd(
      ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  if (!fd.valid()) {
    return error(failure_text(errno, "cannot open " + file.string()));
  }
  struct stat facts {};
  if (::fstat(fd.get(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
    return error(file.string() + " is not a regular file");
  }
  // flock belongs to the open file description, so it lasts until the process ends and a
  // second open, even in this process, does not share it.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
    return std::unique_ptr<InstanceLock>(new FileInstanceLock(std::move(fd), true));
  }
  const int failure = errno;
  if (failure == EWOULDBLOCK) {
    return std::unique_ptr<InstanceLock>(new FileInstanceLock(std::move(fd), false));
  }
  return error("cannot lock " + file.string() + ": " + linux_impl::system_error(failure).text);
}

}  // namespace orlu::platform
