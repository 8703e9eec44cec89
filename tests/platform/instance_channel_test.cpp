#include "platform/instance_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "testing/temp_dir.h"

namespace orlu::platform {
namespace {

using namespace std::chrono_literals;

// Far above a loaded machine's worst case; a passing ask answers at once.
constexpr auto kPatience = 30s;

// The address of the channel's socket in `folder`.
sockaddr_un channel_address(const Path& folder) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder / "instance.sock").string();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// A client socket connected to the channel in `folder`, or -1.
int connect_raw(const Path& folder) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = channel_address(folder);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Serves the channel in `folder`; every show asked for succeeds and counts in `shows`.
auto serve_counting_shows(const Path& folder, std::atomic<int>& shows) {
  return serve_instance_channel(folder, [&shows] {
    ++shows;
    return Status{};
  });
}

TEST(InstanceChannel, ALaterLaunchGetsTheRunningCopysWindowShownAndItsFailureText) {
  testing::TempDir dir;
  std::atomic<int> shows{0};
  Status outcome;
  auto channel = serve_instance_channel(dir.path(), [&] {
    ++shows;
    return outcome;
  });
  ASSERT_TRUE(channel.ok()) << channel.error();
  EXPECT_TRUE(ask_running_copy_to_show(dir.path(), kPatience).ok());
  EXPECT_EQ(shows, 1);

  outcome = error("main window unavailable");
  const Status failed = ask_running_copy_to_show(dir.path(), kPatience);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "main window unavailable");
  EXPECT_EQ(shows, 2);
}

TEST(InstanceChannel, WithNoCopyServingTheAskFailsAndNothingIsLeftBehind) {
  testing::TempDir dir;
  const Status nobody = ask_running_copy_to_show(dir.path(), 300ms);
  EXPECT_FALSE(nobody.ok());

  {
    auto channel = serve_instance_channel(dir.path(), [] { return Status{}; });
  }
  // The channel removes its socket when it goes.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "instance.sock"));
  EXPECT_FALSE(ask_running_copy_to_show(dir.path(), 300ms).ok());
}

TEST(InstanceChannel, ASocketLeftByACopyThatDiedIsReplaced) {
  testing::TempDir dir;
  // A bound socket whose server is gone, as a killed copy leaves it.
  const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const sockaddr_un address = channel_address(dir.path());
  ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(stale);

  std::atomic<int> shows{0};
  auto channel = serve_counting_shows(dir.path(), shows);
  ASSERT_TRUE(channel.ok()) << channel.error();
  EXPECT_TRUE(ask_running_copy_to_show(dir.path(), kPatience).ok());
  EXPECT_EQ(shows, 1);
}

// A client that says nothing, or something else than the request, gets no show and keeps no
// later launch out.
TEST(InstanceChannel, SilentAndUnknownRequestsShowNothingAndBlockNoOne) {
  testing::TempDir dir;
  std::atomic<int> shows{0};
  auto channel = serve_counting_shows(dir.path(), shows);
  ASSERT_TRUE(channel.ok()) << channel.error();

  const int silent = connect_raw(dir.path());
  ASSERT_GE(silent, 0);
  const int unknown = connect_raw(dir.path());
  ASSERT_GE(unknown, 0);
  const std::string request = "quit\n";
  ASSERT_EQ(::write(unknown, request.data(), request.size()), static_cast<ssize_t>(request.size()));

  EXPECT_TRUE(ask_running_copy_to_show(dir.path(), kPatience).ok());
  EXPECT_EQ(shows, 1);
  char answer[64] = {};
  const ssize_t got = ::read(unknown, answer, sizeof answer - 1);
  EXPECT_EQ(std::string(answer, got > 0 ? static_cast<std::size_t>(got) : 0U),
            "error: unknown request\n");
  ::close(silent);
  ::close(unknown);
}

TEST(InstanceChannel, AnotherUsersProcessIsNotHeard) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to run a client as another user";
  }
  testing::TempDir dir;
  std::atomic<int> shows{0};
  auto channel = serve_counting_shows(dir.path(), shows);
  ASSERT_TRUE(channel.ok()) << channel.error();
  // Let the other user reach the socket at all, so only its credentials keep it out.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod((dir.path() / "instance.sock").c_str(), 0666), 0);

  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
      ::_exit(2);
    }
    // The request as a launch sends it, past the launch's own check of the serving user.
    // The channel may hang up before the request is written: that refusal is not heard either.
    const int fd = connect_raw(dir.path());
    if (fd < 0) {
      ::_exit(3);
    }
    if (::send(fd, "show\n", 5, MSG_NOSIGNAL) != 5) {
      ::_exit(errno == EPIPE || errno == ECONNRESET ? 1 : 3);
    }
    char answer[16] = {};
    ::_exit(::read(fd, answer, sizeof answer) > 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(shows, 0);
}

}  // namespace
}  // namespace orlu::platform
