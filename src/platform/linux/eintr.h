// System calls retried while a signal interrupts them, and the seam where tests make the next
// such calls fail: every retried call goes through `retry_on_eintr`, so a test can show that a
// failure is reported (not retried forever, not swallowed) without provoking it in the system.
#pragma once

#include <cerrno>

namespace orlu::platform::linux_impl {

// Tests only: the next `count` calls through `retry_on_eintr` on this thread fail with
// `error_number` (EINTR included, which is then retried) before they reach the system.
void fail_next_calls(int error_number, int count = 1);

// The error a call should fail with now instead of being made, or 0; counts it as used.
int take_injected_failure();

// Calls `call` (a system call that returns -1 and sets errno when it fails) again as long as
// it fails with EINTR, and returns what it last returned, errno as the call left it.
template <class Call>
auto retry_on_eintr(Call&& call) -> decltype(call()) {
  for (;;) {
    if (const int injected = take_injected_failure(); injected != 0) {
      errno = injected;
      if (injected == EINTR) {
        continue;
      }
      return -1;
    }
    const auto result = call();
    if (result != -1 || errno != EINTR) {
      return result;
    }
  }
}

}  // namespace orlu::platform::linux_impl
