/*
 * Fills a buffer with random bytes from the kernel, through one source object shared by the whole
 * process and built at its first use.
 */
#include <sys/random.h>

#include <cerrno>

#include "platform/linux/eintr.h"
#include "platform/linux/system_error.h"
#include "platform/random.h"

namespace orlu::platform {
namespace {

class KernelRandom final : public RandomSource {
 public:
  Status fill(std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    // getrandom may return fewer bytes than asked, so each pass requests only the rest; an empty
    // span makes no call.
    while (done < out.size()) {
      const ssize_t got = linux_impl::retry_on_eintr(
          [&] { return ::getrandom(out.data() + done, out.size() - done, 0); });
      if (got < 0) {
        return linux_impl::system_error(errno);
      }
      done += static_cast<std::size_t>(got);
    }
    return {};
  }
};

}  // namespace

RandomSource& real_random() {
  static KernelRandom instance;
  return instance;
}

}  // namespace orlu::platform
