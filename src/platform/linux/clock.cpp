/*
 * Reads the wall clock as milliseconds since the Unix epoch, and the steady clock for measuring
 * intervals, through one shared object without state.
 */
#include "platform/clock.h"

namespace orlu::platform {
namespace {

class SystemClock final : public Clock {
 public:
  std::int64_t unix_millis() const override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  }
  std::chrono::steady_clock::time_point steady_now() const override {
    return std::chrono::steady_clock::now();
  }
};

}  // namespace

const Clock& real_clock() {
  static SystemClock instance;
  return instance;
}

}  // namespace orlu::platform
