#include "platform/input_wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/linux/eintr.h"
#include "platform/linux/poll_timeout.h"
#include "platform/linux/system_error.h"

namespace orlu::platform {
namespace {

using linux_impl::poll_timeout_for;
using linux_impl::retry_on_eintr;
using linux_impl::system_error;

}  // namespace

WakeSignal::WakeSignal(WakeSignal&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

WakeSignal& WakeSignal::operator=(WakeSignal&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

WakeSignal::~WakeSignal() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

void WakeSignal::raise() const {
  const std::uint64_t one = 1;
  // A full counter already wakes the waiter, so a failed write loses nothing.
  (void)retry_on_eintr([&] { return ::write(fd_, &one, sizeof one); });
}

void WakeSignal::clear() const {
  std::uint64_t count = 0;
  (void)retry_on_eintr([&] { return ::read(fd_, &count, sizeof count); });
}

Result<WakeSignal> create_wake_signal() {
  WakeSignal signal;
  signal.fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (signal.fd_ < 0) {
    return system_error(errno);
  }
  return signal;
}

Status wait_for_input(std::span<InputWaitItem> items,
                      std::optional<std::chrono::milliseconds> timeout) {
  // One array per waiting thread, reused from call to call.
  thread_local std::vector<pollfd> entries;
  entries.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    entries[i] = pollfd{items[i].handle, POLLIN, 0};
    items[i].ready = false;
  }
  // The caller works out what is left of its time-out after an interruption.
  const int ready = ::poll(entries.data(), entries.size(), poll_timeout_for(timeout));
  if (ready < 0) {
    return errno == EINTR ? Status{} : Status{system_error(errno)};
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].ready = entries[i].revents != 0;
  }
  return {};
}

}  // namespace orlu::platform
