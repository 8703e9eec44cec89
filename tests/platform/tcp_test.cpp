// Loopback connections: the last answer written together with the close.
#include "platform/tcp.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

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

}  // namespace
}  // namespace orlu::platform
