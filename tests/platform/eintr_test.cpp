// The retried system calls and their seam: interruptions are retried, any other failure comes
// back at once and is reported by the code above it.
#include "platform/linux/eintr.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <utility>

#include "platform/input_wait.h"
#include "platform/linux/unique_fd.h"
#include "platform/random.h"

namespace orlu::platform::linux_impl {
namespace {

TEST(RetryOnEintr, RetriesInterruptionsAndReturnsOtherFailures) {
  struct Case {
    const char* name;
    int injected;
    int count;
    int result;       // what the retried call returns
    int error_after;  // errno after a failure
    int calls;        // how often the call reached the system
  };
  // In the second row three EINTR failures are swallowed before the lambda runs once and gives 7.
  // In the last two the injected failure ends the call before the lambda runs, hence 0 calls.
  const Case cases[] = {
      {"nothing injected", 0, 0, 7, 0, 1},
      {"three interruptions, then the call", EINTR, 3, 7, 0, 1},
      {"another failure is returned, not retried", EIO, 1, -1, EIO, 0},
      {"only the next call fails", ENOSPC, 1, -1, ENOSPC, 0},
  };
  for (const Case& c : cases) {
    fail_next_calls(c.injected, c.count);
    int calls = 0;
    // Cleared so that a value left by an earlier row cannot pass for this row's error.
    errno = 0;
    const int result = retry_on_eintr([&] {
      ++calls;
      return 7;
    });
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(calls, c.calls) << c.name;
    if (result < 0) {
      EXPECT_EQ(errno, c.error_after) << c.name;
    }
    EXPECT_EQ(take_injected_failure(), 0) << c.name << ": the injected failures are used up";
  }
}

TEST(RetryOnEintr, ASystemCallInterruptedUntilItFailsIsRetriedUntilItFails) {
  // The real call fails with EBADF: reported once, not looped on.
  fail_next_calls(EINTR, 2);
  char byte = 0;
  EXPECT_EQ(retry_on_eintr([&] { return ::read(-1, &byte, 1); }), -1);
  EXPECT_EQ(errno, EBADF);
}

// Owns both ends. The write end may be closed early to give the reader an end of file.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe(fds_.data()), 0); }
  ~Pipe() {
    ::close(fds_[0]);
    close_write_end();
  }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void close_write_end() {
    // The exchange leaves -1 behind, so the destructor's second call does not close a descriptor
    // number that may have been reused.
    if (fds_[1] >= 0)
      ::close(std::exchange(fds_[1], -1));
  }

 private:
  std::array<int, 2> fds_{-1, -1};
};

TEST(RetryOnEintr, TheCodeAboveReportsAFailedCallWithTheSystemsText) {
  {
    Pipe pipe;
    fail_next_calls(EINTR, 2);
    ASSERT_TRUE(write_all(pipe.write_end(), "abc").ok());
    // The read asks for up to 16 bytes but only 3 are there; with the writer closed it meets the
    // end of the pipe and does not wait for more.
    pipe.close_write_end();
    fail_next_calls(EINTR, 2);
    std::string got;
    ASSERT_TRUE(read_up_to(pipe.read_end(), 16, got).ok());
    EXPECT_EQ(got, "abc");
  }
  {
    Pipe pipe;
    fail_next_calls(EIO);
    const Status written = write_all(pipe.write_end(), "abc");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "Input/output error (os error 5)");
    fail_next_calls(EIO);
    std::string got;
    const Status read = read_up_to(pipe.read_end(), 16, got);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), "Input/output error (os error 5)");
  }
  std::array<std::uint8_t, 8> bytes{};
  // ENOSYS is 38 on Linux and EIO is 5, the numbers the expected texts end with.
  fail_next_calls(ENOSYS);
  const Status filled = real_random().fill(bytes);
  ASSERT_FALSE(filled.ok());
  EXPECT_EQ(filled.error(), "Function not implemented (os error 38)");
}

TEST(RetryOnEintr, AnInterruptedRaiseStillWakes) {
  Result<WakeSignal> wake = create_wake_signal();
  ASSERT_TRUE(wake.ok()) << wake.error();
  fail_next_calls(EINTR, 3);
  wake->raise();
  InputWaitItem items[] = {{wake->poll_handle()}};
  // The zero timeout leaves no time for a late wake, so the item is ready only if raise() got
  // through its three interruptions before returning.
  ASSERT_TRUE(wait_for_input(items, std::chrono::milliseconds(0)).ok());
  EXPECT_TRUE(items[0].ready);
}

}  // namespace
}  // namespace orlu::platform::linux_impl
