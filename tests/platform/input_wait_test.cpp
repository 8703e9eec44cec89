// The wait on several handles and the wake signal, on real handles.
#include "platform/input_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/tcp.h"

namespace orlu::platform {
namespace {

using namespace std::chrono_literals;

// Raises do not add up: one clear undoes both. A wait of 0 ms only looks, and finding nothing
// ready is a success with `ready` false, not an error.
TEST(WakeSignal, ReadyOnceRaisedUntilCleared) {
  Result<WakeSignal> wake = create_wake_signal();
  ASSERT_TRUE(wake.ok()) << wake.error();
  InputWaitItem items[] = {{wake->poll_handle()}};
  ASSERT_TRUE(wait_for_input(items, 0ms).ok());
  EXPECT_FALSE(items[0].ready);
  wake->raise();
  wake->raise();
  ASSERT_TRUE(wait_for_input(items, 0ms).ok());
  EXPECT_TRUE(items[0].ready);
  wake->clear();
  ASSERT_TRUE(wait_for_input(items, 0ms).ok());
  EXPECT_FALSE(items[0].ready);
}

TEST(WakeSignal, EndsAWaitWithoutTimeOutFromAnotherThread) {
  Result<WakeSignal> wake = create_wake_signal();
  ASSERT_TRUE(wake.ok()) << wake.error();
  // The raise may come before the wait begins or during it. Either order works, because the signal
  // stays raised until cleared.
  std::thread raiser([&] { wake->raise(); });
  InputWaitItem items[] = {{wake->poll_handle()}};
  // Only the raise can end this wait: it has no time-out.
  while (!items[0].ready) {
    // A wait may succeed with nothing marked, so the loop goes by `ready` and not by the return.
    ASSERT_TRUE(wait_for_input(items, std::nullopt).ok());
  }
  // The thread uses `wake` by reference and must end before it goes; destroying an unjoined thread
  // would also end the program.
  raiser.join();
}

TEST(WaitForInput, MarksOnlyTheHandlesWithInput) {
  // Port 0 lets the system pick a free port, which the client then reads from the listener.
  Result<TcpListener> listener = listen_on_loopback(0);
  ASSERT_TRUE(listener.ok()) << listener.error();
  Result<WakeSignal> wake = create_wake_signal();
  ASSERT_TRUE(wake.ok()) << wake.error();
  Result<TcpConnection> client = connect_to_loopback(listener->port(), 10s);
  ASSERT_TRUE(client.ok()) << client.error();
  InputWaitItem items[] = {{wake->poll_handle()}, {listener->poll_handle()}};
  // The connection still waiting to be accepted is the listener's input; nobody has raised the
  // wake signal.
  ASSERT_TRUE(wait_for_input(items, 10s).ok());
  EXPECT_FALSE(items[0].ready);
  EXPECT_TRUE(items[1].ready);

  // Three outcomes are kept apart: an error, nobody waiting (an empty optional), or a connection.
  // Hence the two dereferences below.
  Result<std::optional<TcpConnection>> accepted = listener->accept_now();
  ASSERT_TRUE(accepted.ok() && accepted->has_value());
  TcpConnection& server_side = **accepted;
  char buffer[8];
  // Nothing sent yet: the read does not wait, it says so.
  Result<std::optional<std::size_t>> nothing = server_side.read_now(buffer);
  ASSERT_TRUE(nothing.ok());
  EXPECT_FALSE(nothing->has_value());
  ASSERT_TRUE(client->write_all("hi").ok());
  InputWaitItem connection[] = {{server_side.poll_handle()}};
  ASSERT_TRUE(wait_for_input(connection, 10s).ok());
  ASSERT_TRUE(connection[0].ready);
  Result<std::optional<std::size_t>> got = server_side.read_now(buffer);
  ASSERT_TRUE(got.ok() && got->has_value());
  EXPECT_EQ(std::string_view(buffer, **got), "hi");
  // The peer's close is input too: a read of 0.
  client->close();
  ASSERT_TRUE(wait_for_input(connection, 10s).ok());
  got = server_side.read_now(buffer);
  ASSERT_TRUE(got.ok() && got->has_value());
  // Zero bytes means the peer has closed, unlike the empty optional above, which means nothing has
  // come yet.
  EXPECT_EQ(**got, 0u);
}

}  // namespace
}  // namespace orlu::platform
