// Second launches of the real program while two other processes of the same user open and close
// connections to the running copy's channel as fast as they can: each launch still shows the
// running copy's window and ends with exit code 0.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "program/program_fixture.h"

namespace orlu::program {
namespace {

// Processes that connect to a Unix socket and close each connection at once, in a loop, until
// they are stopped, their parent ends or ten minutes have passed. They count their connections
// in memory shared with the test.
class ChurningClients {
 public:
  ChurningClients(const std::filesystem::path& socket, int processes) {
    void* shared = ::mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
      return;
    }
    connections_ = new (shared) std::atomic<long>(0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket.string();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    for (int i = 0; i < processes; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        churn(address);
      }
      if (pid > 0) {
        children_.push_back(pid);
      }
    }
  }
  ChurningClients(const ChurningClients&) = delete;
  ChurningClients& operator=(const ChurningClients&) = delete;
  ~ChurningClients() {
    stop();
    if (connections_ != nullptr) {
      ::munmap(connections_, sizeof *connections_);
    }
  }

  bool running(int processes) const {
    return connections_ != nullptr && static_cast<int>(children_.size()) == processes;
  }
  long connections() const { return connections_ == nullptr ? 0 : connections_->load(); }
  void stop() {
    for (const pid_t child : children_) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    children_.clear();
  }

 private:
  // The child's loop: system calls only (the test's other threads do not exist in the child).
  [[noreturn]] void churn(const sockaddr_un& address) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (long round = 0;; ++round) {
      if (round % 1024 == 0) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec > 600) {
          ::_exit(0);
        }
      }
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd >= 0 &&
          ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        connections_->fetch_add(1, std::memory_order_relaxed);
      }
      ::close(fd);
    }
  }

  std::atomic<long>* connections_ = nullptr;
  std::vector<pid_t> children_;
};

TEST_F(ProgramTest, SecondLaunchesBesideChurningClientsAllShowTheRunningCopy) {
  start_xembed_tray();
  start_program();
  ASSERT_TRUE(read_snapshot_through_page().has_value()) << log_->all();
  ASSERT_FALSE(a_program_window_is_viewable());

  ChurningClients churn(channel_socket(), 2);
  ASSERT_TRUE(churn.running(2));
  ASSERT_TRUE(eventually([&] { return churn.connections() > 1000; }));

  constexpr int kLaunches = 20;
  int shown = 0;
  for (int launch = 1; launch <= kLaunches; ++launch) {
    SCOPED_TRACE("launch " + std::to_string(launch));
    const std::size_t from = log_->count();
    const long churned = churn.connections();
    SecondLaunch second;
    ASSERT_NO_FATAL_FAILURE(launch_second_copy(second));
    const int code = second.child->wait_for_exit();
    EXPECT_EQ(code, 0) << second.log->all();
    if (code != 0) {
      continue;
    }
    EXPECT_TRUE(
        second.log->wait_for(std::regex("^INSTANCE_ALREADY_RUNNING .*result=ok")).has_value())
        << second.log->all();
    // The running copy showed its window for this launch.
    EXPECT_TRUE(log_->wait_for(std::regex("^OVERLAY_SHOW source=tray$"), from).has_value())
        << log_->all();
    // The churn went on all along.
    EXPECT_GT(churn.connections(), churned);
    ++shown;
  }
  EXPECT_EQ(shown, kLaunches);
  EXPECT_TRUE(a_program_window_is_viewable());
  churn.stop();

  send("tray-menu quit");
  EXPECT_EQ(program_->wait_for_exit(), 0) << log_->all();
}

}  // namespace
}  // namespace orlu::program
