// Loopback connections: the last answer written together with the close; accepts that wait,
// that do not, and the shut-down that ends a waiting one.
#include "platform/tcp.h"

#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/input_wait.h"
#include "testing/system_call_wait.h"

namespace orlu::platform {
namespace {

using namespace std::chrono_literals;

TEST(TcpConnection, LastBytesArriveWholeBeforeTheEndOfTheStream) {
  Result<TcpListener> listener = listen_on_loopback(0);
  ASSERT_TRUE(listener.ok()) << listener.error();
  Result<TcpConnection> client = connect_to_loopback(listener->port(), 10s);
  ASSERT_TRUE(client.ok()) << client.error();
  Result<std::optional<TcpConnection>> accepted = listener->accept(10s);
  ASSERT_TRUE(accepted.ok() && accepted->has_value());
  TcpConnection& server_side = **accepted;

  // Everything the client gets until the end of the stream, read meanwhile, as the bytes may
  // not all fit the system's buffers at once.
  std::string got;
  std::string failure;
  std::thread reader([&] {
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + 30s;  // a safety net only
    for (;;) {
      const Result<std::size_t> n = client->read(buffer, deadline);
      if (!n) {
        failure = n.error();
        return;
      }
      if (*n == 0) {
        return;
      }
      got.append(buffer, *n);
    }
  });
  // Longer than one segment of the loopback device, so the close must send what waits.
  const std::string answer = "HTTP/1.1 204 No Content\r\n" + std::string(200'000, 'x');
  const Status written = server_side.write_last_and_close(answer);
  reader.join();
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(server_side.poll_handle(), -1);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(got, answer);

  // A closed connection writes nothing.
  const Status again = server_side.write_last_and_close("more");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "connection closed");
}

TEST(TcpListener, AcceptNowDoesNotWaitAndTakesWhatIsPending) {
  Result<TcpListener> listener = listen_on_loopback(0);
  ASSERT_TRUE(listener.ok()) << listener.error();
  Result<std::optional<TcpConnection>> none = listener->accept_now();
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_FALSE(none->has_value());

  Result<TcpConnection> first = connect_to_loopback(listener->port(), 10s);
  ASSERT_TRUE(first.ok()) << first.error();
  InputWaitItem pending[] = {{listener->poll_handle()}};
  ASSERT_TRUE(wait_for_input(pending, 10s).ok() && pending[0].ready);
  Result<std::optional<TcpConnection>> by_now = listener->accept_now();
  ASSERT_TRUE(by_now.ok() && by_now->has_value());
  Result<TcpConnection> second = connect_to_loopback(listener->port(), 10s);
  ASSERT_TRUE(second.ok()) << second.error();
  Result<std::optional<TcpConnection>> by_next = listener->accept_next();
  ASSERT_TRUE(by_next.ok() && by_next->has_value());
  // Both are taken in non-blocking mode: with nothing sent, a read says so instead of waiting.
  for (TcpConnection* taken : {&**by_now, &**by_next}) {
    char buffer[8];
    Result<std::optional<std::size_t>> nothing = taken->read_now(buffer);
    ASSERT_TRUE(nothing.ok());
    EXPECT_FALSE(nothing->has_value());
  }
}

TEST(TcpListener, ShutDownEndsAnAcceptWaitingOnAnotherThread) {
  Result<TcpListener> listener = listen_on_loopback(0);
  ASSERT_TRUE(listener.ok()) << listener.error();
  std::atomic<pid_t> waiter{0};
  Result<std::optional<TcpConnection>> ended = std::optional<TcpConnection>();
  std::thread accepting([&] {
    waiter = orlu::testing::current_thread_id();
    ended = listener->accept_next();
  });
  // Only once the thread sits in accept (nothing is pending, so only the shut-down can end it).
  const bool waited = orlu::testing::until_in_system_call(
      [&] { return std::vector<pid_t>{waiter.load()}; }, {SYS_accept4});
  listener->shut_down();
  accepting.join();
  ASSERT_TRUE(waited);
  ASSERT_FALSE(ended.ok());
  EXPECT_EQ(ended.error(), "listener shut down");

  // Later accepts fail at once too, and nothing can connect any more.
  const auto refused = [](const Result<std::optional<TcpConnection>>& again) {
    return !again.ok() && again.error() == "listener shut down";
  };
  EXPECT_TRUE(refused(listener->accept_next()));
  EXPECT_TRUE(refused(listener->accept_now()));
  EXPECT_FALSE(connect_to_loopback(listener->port(), 10s).ok());
}

}  // namespace
}  // namespace orlu::platform
