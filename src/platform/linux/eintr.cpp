#include "platform/linux/eintr.h"

namespace orlu::platform::linux_impl {
namespace {

struct InjectedFailure {
  int error_number = 0;
  int count = 0;
};

// Per thread, so a test's failures never reach another thread's calls.
thread_local InjectedFailure injected;

}  // namespace

void fail_next_calls(int error_number, int count) {
  injected = {error_number, count};
}

int take_injected_failure() {
  if (injected.count <= 0) {
    return 0;
  }
  --injected.count;
  return injected.error_number;
}

}  // namespace orlu::platform::linux_impl
