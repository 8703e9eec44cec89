#include "platform/instance_channel.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

// A socket that a copy which ended left behind refuses the connection: asked as a channel that
// serves already, that is the answer at once instead of after the whole patience.
TEST(InstanceChannel, AChannelAskedAsServingNowIsNotWaitedFor) {
  testing::TempDir dir;
  const std::string path = (dir.path() / "instance.sock").string();
  const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(left, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::close(left);

  const auto asked_at = std::chrono::steady_clock::now();
  const Status refused =
      ask_running_copy_to_show(dir.path(), std::chrono::hours(1), ChannelWait::served_now);
  EXPECT_FALSE(refused.ok());
  // Far below the patience: only a wait for the channel could take that long.
  EXPECT_LT(std::chrono::steady_clock::now() - asked_at, std::chrono::minutes(10));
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

// Silent clients held open, as many as the listen backlog held before, plus a burst of
// connections: a later launch is answered beside all of them at once. The silent ones are given
// far more patience than the launch has, so a channel that serves one client at a time never
// gets to the launch.
TEST(InstanceChannel, SilentClientsHeldOpenDelayNoLaterLaunch) {
  testing::TempDir dir;
  std::atomic<int> shows{0};
  auto channel = serve_instance_channel(
      dir.path(),
      [&shows] {
        ++shows;
        return Status{};
      },
      std::chrono::hours(1));
  ASSERT_TRUE(channel.ok()) << channel.error();

  std::vector<int> silent;
  for (int i = 0; i < 9; ++i) {
    silent.push_back(connect_raw(dir.path()));
    ASSERT_GE(silent.back(), 0);
  }
  // A burst that no backlog of ten holds while the channel serves nobody in between.
  std::vector<int> burst;
  for (int i = 0; i < 100; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_un address = channel_address(dir.path());
    const int connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    EXPECT_EQ(connected, 0) << "connection " << i << ": " << std::strerror(errno);
    burst.push_back(fd);
  }

  for (int launch = 1; launch <= 3; ++launch) {
    const Status asked = ask_running_copy_to_show(dir.path(), kPatience);
    EXPECT_TRUE(asked.ok()) << asked.error();
    EXPECT_EQ(shows, launch);
  }
  // The silent clients are still waited for, none of them dropped to make room.
  for (const int fd : silent) {
    pollfd ready{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&ready, 1, 0), 0);
    ::close(fd);
  }
  for (const int fd : burst)
    ::close(fd);
}

// A show that holds the channel's thread until released, so that connections wait in the
// listener's queue meanwhile and the channel meets them all in one wake-up.
class HeldShow {
 public:
  Status show() {
    std::unique_lock lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
    return {};
  }
  // Asks `folder`'s channel for a show from a thread of its own and returns once the channel's
  // thread is held in it.
  void hold(const Path& folder) {
    asker_ = std::thread([this, folder] { asked_ = ask_running_copy_to_show(folder, kPatience); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_ > 0; });
  }
  // Lets the held show end (and every later one pass) and waits for its answer.
  Status release() {
    {
      const std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
    asker_.join();
    return asked_;
  }
  int shows() {
    const std::lock_guard lock(mutex_);
    return entered_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int entered_ = 0;
  bool released_ = false;
  std::thread asker_;
  Status asked_;
};

// Serves `folder`'s channel through `held` with at most `max_pending` clients waited for, each
// for longer than any test runs.
auto serve_held(const Path& folder, HeldShow& held, std::size_t max_pending) {
  return serve_instance_channel(
      folder, [&held] { return held.show(); }, std::chrono::hours(1), max_pending);
}

// Whether the channel has closed `fd`'s connection, waiting for it up to `patience`.
bool closed_by_channel(int fd, std::chrono::milliseconds patience) {
  pollfd ready{fd, POLLIN, 0};
  if (::poll(&ready, 1, static_cast<int>(patience.count())) != 1) {
    return false;
  }
  char byte = 0;
  return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

// Sends `request` (the show request as a launch sends it, or its rest) and reads the answer line.
std::string ask_on(int fd, std::string_view request = "show\n") {
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size())) {
    return std::string("send failed: ") + std::strerror(errno);
  }
  std::string answer;
  char buffer[64];
  pollfd ready{fd, POLLIN, 0};
  while (answer.find('\n') == std::string::npos &&
         ::poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) == 1) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) {
      return answer + (got == 0 ? "<closed>" : std::string("<") + std::strerror(errno) + ">");
    }
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  return answer;
}

// Connections that closed before the channel took them, many more than it waits for at once,
// take no place: a launch that connected before them is still waited for.
TEST(InstanceChannel, ClosedConnectionsTakeNoPlace) {
  testing::TempDir dir;
  HeldShow held;
  auto channel = serve_held(dir.path(), held, 4);
  ASSERT_TRUE(channel.ok()) << channel.error();
  held.hold(dir.path());
  // Nothing fails fatally while the channel's thread is held: the channel could not end.
  const int launch = connect_raw(dir.path());
  EXPECT_GE(launch, 0);
  for (int i = 0; i < 20; ++i) {
    const int gone = connect_raw(dir.path());
    EXPECT_GE(gone, 0);
    ::close(gone);
  }
  EXPECT_TRUE(held.release().ok());

  EXPECT_EQ(ask_on(launch), "shown\n");
  EXPECT_EQ(held.shows(), 2);
  ::close(launch);
}

// A client whose request has come is answered and takes no place: only as many silent ones go
// as the limit needs, the one silent the longest first.
TEST(InstanceChannel, ARequestThatHasComeIsAnsweredBeforeAnyoneIsDropped) {
  testing::TempDir dir;
  HeldShow held;
  auto channel = serve_held(dir.path(), held, 2);
  ASSERT_TRUE(channel.ok()) << channel.error();
  held.hold(dir.path());
  const int first_silent = connect_raw(dir.path());
  const int second_silent = connect_raw(dir.path());
  const int launch = connect_raw(dir.path());
  EXPECT_EQ(::send(launch, "show\n", 5, MSG_NOSIGNAL), 5);
  const int third_silent = connect_raw(dir.path());
  EXPECT_TRUE(held.release().ok());
  ASSERT_GE(first_silent, 0);
  ASSERT_GE(second_silent, 0);
  ASSERT_GE(launch, 0);
  ASSERT_GE(third_silent, 0);

  char answer[16] = {};
  EXPECT_EQ(::read(launch, answer, sizeof answer - 1), 6);
  EXPECT_STREQ(answer, "shown\n");
  EXPECT_TRUE(closed_by_channel(first_silent, kPatience));
  EXPECT_FALSE(closed_by_channel(second_silent, std::chrono::milliseconds(0)));
  EXPECT_FALSE(closed_by_channel(third_silent, std::chrono::milliseconds(0)));
  for (const int fd : {first_silent, second_silent, launch, third_silent}) {
    ::close(fd);
  }
}

// With the channel full, a newcomer makes the client silent the longest go: one that sent part
// of its request since stays, though it was accepted first.
TEST(InstanceChannel, TheClientSilentTheLongestMakesRoom) {
  testing::TempDir dir;
  std::atomic<int> shows{0};
  auto channel = serve_instance_channel(
      dir.path(),
      [&shows] {
        ++shows;
        return Status{};
      },
      std::chrono::hours(1), 3);
  ASSERT_TRUE(channel.ok()) << channel.error();
  // Each launch's ask is answered after the channel has taken what came before it.
  const int early = connect_raw(dir.path());
  ASSERT_GE(early, 0);
  ASSERT_TRUE(ask_running_copy_to_show(dir.path(), kPatience).ok());
  const int later = connect_raw(dir.path());
  ASSERT_GE(later, 0);
  ASSERT_TRUE(ask_running_copy_to_show(dir.path(), kPatience).ok());
  ASSERT_EQ(::send(early, "sh", 2, MSG_NOSIGNAL), 2);
  ASSERT_TRUE(ask_running_copy_to_show(dir.path(), kPatience).ok());

  const int third = connect_raw(dir.path());
  const int newcomer = connect_raw(dir.path());
  ASSERT_GE(third, 0);
  ASSERT_GE(newcomer, 0);
  EXPECT_TRUE(closed_by_channel(later, kPatience));
  EXPECT_FALSE(closed_by_channel(early, std::chrono::milliseconds(0)));
  EXPECT_FALSE(closed_by_channel(third, std::chrono::milliseconds(0)));
  EXPECT_FALSE(closed_by_channel(newcomer, std::chrono::milliseconds(0)));
  // The early one's request, finished, is still answered.
  EXPECT_EQ(ask_on(early, "ow\n"), "shown\n");
  for (const int fd : {early, later, third, newcomer}) {
    ::close(fd);
  }
}

// A directory at the socket's path: the channel cannot be served and says why, and a later
// launch says why it cannot reach the running copy at once instead of waiting for a socket.
TEST(InstanceChannel, ADirectoryAtTheSocketsPathIsNamed) {
  testing::TempDir dir;
  const std::string path = (dir.path() / "instance.sock").string();
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  auto channel = serve_instance_channel(dir.path(), [] { return Status{}; });
  ASSERT_FALSE(channel.ok());
  EXPECT_EQ(channel.error(),
            path + " is a directory, not a socket: later launches cannot reach this copy");
  EXPECT_TRUE(std::filesystem::is_directory(path)) << "the directory is left as it was";

  // A patience no test waits out: the answer comes from the directory, not from a time-out.
  const Status asked = ask_running_copy_to_show(dir.path(), std::chrono::hours(1));
  ASSERT_FALSE(asked.ok());
  EXPECT_EQ(asked.error(), path + " is a directory, not the running copy's channel");
}

// The socket is its user's alone.
TEST(InstanceChannel, TheSocketIsOnlyItsUsers) {
  testing::TempDir dir;
  auto channel = serve_instance_channel(dir.path(), [] { return Status{}; });
  ASSERT_TRUE(channel.ok()) << channel.error();
  struct stat status {};
  ASSERT_EQ(::stat((dir.path() / "instance.sock").c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0600u);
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
