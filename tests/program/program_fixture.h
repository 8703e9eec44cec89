// The program tests' harness: the real program under an Xvfb of its own with openbox as window
// manager and a session bus of its own, its standard error collected line by line and its test
// control pipe, the stand-in game and the tests' tray hosts, and second launches beside it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/x11_desktop.h"
#include "testing/active_window.h"
#include "testing/session_bus.h"
#include "testing/temp_dir.h"
#include "testing/test_child.h"
#include "testing/tray_hosts.h"
#include "testing/x_queries.h"
#include "testing/xvfb_server.h"

namespace orlu::program {

using namespace std::chrono_literals;
using orlu::testing::find_in_path;
using orlu::testing::XvfbServer;
using platform::desktop::X11Desktop;
using platform::desktop::XWindowId;
using Child = orlu::testing::TestChild;
using orlu::testing::area;
using orlu::testing::XEmbedTrayHost;
using orlu::testing::XQueries;

// Bounds every wait of a failing test; a passing test never waits this long.
inline constexpr auto kPatience = 60s;

template <class Condition>
bool eventually(Condition condition) {
  return orlu::testing::eventually(condition, kPatience);
}

// The standard error lines of the program, collected by a thread of their own.
class LineLog {
 public:
  explicit LineLog(int fd) : reader_([this, fd] { read_all(fd); }) {}
  ~LineLog() { reader_.join(); }

  // The first line matching `pattern` after `from` lines; none when the patience runs out.
  std::optional<std::smatch> wait_for(const std::regex& pattern, std::size_t from = 0) {
    std::unique_lock held(mutex_);
    std::optional<std::smatch> found;
    changed_.wait_for(held, kPatience, [&] {
      for (std::size_t i = from; i < lines_.size(); ++i) {
        std::smatch match;
        if (std::regex_search(lines_[i], match, pattern)) {
          found = match;
          matched_line_ = i;
          return true;
        }
      }
      return closed_;
    });
    return found;
  }
  std::size_t count() {
    const std::lock_guard held(mutex_);
    return lines_.size();
  }
  std::size_t matched_line() const { return matched_line_; }
  std::string all() {
    const std::lock_guard held(mutex_);
    std::string text;
    for (const std::string& line : lines_) {
      text += line + "\n";
    }
    return text;
  }

 private:
  void read_all(int fd) {
    std::string pending;
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got <= 0) {
        break;
      }
      pending.append(buffer, static_cast<std::size_t>(got));
      for (std::size_t end = pending.find('\n'); end != std::string::npos;
           end = pending.find('\n')) {
        const std::lock_guard held(mutex_);
        lines_.push_back(pending.substr(0, end));
        pending.erase(0, end + 1);
        changed_.notify_all();
      }
    }
    close(fd);
    const std::lock_guard held(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::size_t matched_line_ = 0;
  bool closed_ = false;
  std::thread reader_;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "openbox", "xdotool"}) {
      if (find_in_path(tool).empty()) {
        GTEST_SKIP() << tool << " is not installed";
      }
    }
    server_ = XvfbServer::start();
    ASSERT_NE(server_, nullptr);
    display_env_ = "DISPLAY=" + server_->display();
    openbox_ = Child::start({find_in_path("openbox"), "--sm-disable"}, {display_env_});
    ASSERT_TRUE(openbox_.has_value());
    queries_ = std::make_unique<XQueries>(server_->display());
    ASSERT_TRUE(eventually([&] { return queries_->window_manager_ready(); }));
    auto desktop = X11Desktop::connect(server_->display());
    ASSERT_TRUE(desktop.ok()) << desktop.error();
    desktop_ = std::move(*desktop);
    // A session bus of the test's own, so that no panel of the machine's session takes part.
    bus_ = orlu::testing::SessionBus::start();
    bus_env_ = "DBUS_SESSION_BUS_ADDRESS=" +
               (bus_ ? bus_->address() : std::string("unix:path=/nonexistent/orlu-test-bus"));
  }

  // An XEmbed tray on the screen, so that the window starts hidden in the tray.
  void start_xembed_tray() { xembed_tray_ = std::make_unique<XEmbedTrayHost>(server_->display()); }

  // Starts the stand-in game and waits until the window manager has made it the active window.
  void start_game() {
    game_ = Child::start({ORLU_STAND_IN_GAME}, {display_env_});
    ASSERT_TRUE(game_.has_value());
    const std::string pid = std::to_string(game_->pid());
    const auto active =
        orlu::testing::wait_for_active_window_of(*desktop_, game_->pid(), kPatience);
    ASSERT_TRUE(active.has_value())
        << "active window " << desktop_->active_window().value_or(0) << " of pid "
        << desktop_->window_pid(desktop_->active_window().value_or(0)).value_or(0) << ", game pid "
        << pid << (::kill(game_->pid(), 0) == 0 ? " alive" : " gone") << ", openbox "
        << (::kill(openbox_->pid(), 0) == 0 ? "alive" : "gone");
    game_window_ = *active;
  }

  // The program's environment: its own home and data folder, a free receiver port.
  std::vector<std::string> program_environment() const {
    std::vector<std::string> env = {
        display_env_, "HOME=" + (user_home_.empty() ? home_.path() : user_home_).string(),
        "XDG_DATA_HOME=" + (home_.path() / "data").string(), "ORLU_TEST_GSI_PORT=0",
        "ORLU_NATIVE_OVERLAY=" + overlay_setting_, "WEBKIT_DISABLE_COMPOSITING_MODE=1", bus_env_,
        "XDG_RUNTIME_DIR=" + runtime_folder_.string(),
        // The test's bus has no accessibility service to wait for.
        "NO_AT_BRIDGE=1"};
    env.insert(env.end(), user_environment_.begin(), user_environment_.end());
    return env;
  }

  // Starts the program with its standard error collected and a control pipe.
  void start_program() {
    int errors[2];
    int control[2];
    ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
    ASSERT_EQ(pipe(control), 0);
    std::vector<std::string> env = program_environment();
    env.push_back("ORLU_TEST_CONTROL_FD=" + std::to_string(control[0]));
    std::vector<std::string> command = launcher_;
    command.push_back(program_file_.string());
    program_ = Child::start(command, env, control[0], errors[1]);
    close(errors[1]);
    close(control[0]);
    control_ = control[1];
    ASSERT_TRUE(program_.has_value());
    log_ = std::make_unique<LineLog>(errors[0]);
  }

  // A second launch of the program beside the first, with its standard error collected.
  struct SecondLaunch {
    std::optional<Child> child;
    std::unique_ptr<LineLog> log;
  };
  void launch_second_copy(SecondLaunch& second, std::vector<std::string> launcher = {}) {
    int errors[2];
    ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
    launcher.push_back(ORLU_PROGRAM);
    second.child = Child::start(launcher, program_environment(), -1, errors[1]);
    close(errors[1]);
    ASSERT_TRUE(second.child.has_value());
    second.log = std::make_unique<LineLog>(errors[0]);
  }

  // The page's answer to get_local_gsi_snapshot through its bridge, once the page has loaded.
  std::optional<nlohmann::json> read_snapshot_through_page() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::size_t from = log_->count();
      send("page get_local_gsi_snapshot");
      const auto answer = log_->wait_for(std::regex("^TEST_PAGE_ANSWER (ok|error)=(.*)$"), from);
      if (!answer) {
        return std::nullopt;
      }
      if ((*answer)[1] == "ok") {
        return nlohmann::json::parse((*answer)[2].str());
      }
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }

  void TearDown() override {
    if (control_ >= 0) {
      close(control_);
      control_ = -1;
    }
    program_.reset();
    log_.reset();
  }

  // Whether one of the program's windows is shown.
  bool a_program_window_is_viewable() {
    for (const xcb_window_t window : program_windows()) {
      if (queries_->viewable(window)) {
        return true;
      }
    }
    return false;
  }

  // A command that starts the program with its home read-only (bound read-only over itself in a
  // mount namespace of its own); none where the machine allows no such namespace.
  std::optional<std::vector<std::string>> read_only_home_launcher() const {
    const std::string unshare = find_in_path("unshare");
    if (unshare.empty()) {
      return std::nullopt;
    }
    std::vector<std::string> launcher = {
        unshare,
        "-r",
        "-m",
        "sh",
        "-c",
        "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" \"$0\" && exec \"$@\"",
        home_.path().string()};
    std::vector<std::string> probe = launcher;
    probe.insert(probe.end(),
                 {"sh", "-c", "! touch \"$0/probe\" 2>/dev/null", home_.path().string()});
    if (orlu::testing::run_program(probe) != 0) {
      return std::nullopt;
    }
    return launcher;
  }

  // The data folder's channel socket of the running copy.
  std::filesystem::path channel_socket() const {
    return home_.path() / "data" / "orlu" / "instance.sock";
  }

  void send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(control_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // The program's top-level windows (those the window manager manages).
  std::vector<xcb_window_t> program_windows() {
    std::vector<xcb_window_t> out;
    for (const xcb_window_t window : queries_->windows("_NET_CLIENT_LIST")) {
      if (desktop_->window_pid(window) == static_cast<std::uint32_t>(program_->pid())) {
        out.push_back(window);
      }
    }
    return out;
  }

  // Whether the thread named after the overlay runs in the program (the system keeps the
  // first 15 bytes of a thread's name).
  bool overlay_thread_runs() {
    const std::string tasks = "/proc/" + std::to_string(program_->pid()) + "/task";
    std::error_code failed;
    for (const auto& task : std::filesystem::directory_iterator(tasks, failed)) {
      std::ifstream comm(task.path() / "comm");
      std::string name;
      std::getline(comm, name);
      if (name == "orlu-native-ove") {
        return true;
      }
    }
    return false;
  }

  orlu::testing::TempDir home_;
  // The user's runtime folder (XDG_RUNTIME_DIR); empty stands for none.
  orlu::testing::TempDir runtime_;
  std::filesystem::path runtime_folder_ = runtime_.path();
  // The user's home when it is not `home_` itself (the data folder stays in `home_`).
  std::filesystem::path user_home_;
  // A command that starts the program, when it is not started directly.
  std::vector<std::string> launcher_;
  // The program file the first copy is started from.
  std::filesystem::path program_file_ = ORLU_PROGRAM;
  std::string overlay_setting_ = "off";
  // Further variables of the user's environment.
  std::vector<std::string> user_environment_;
  std::unique_ptr<XvfbServer> server_;
  std::string display_env_;
  std::optional<Child> openbox_;
  std::unique_ptr<XQueries> queries_;
  std::unique_ptr<X11Desktop> desktop_;
  std::unique_ptr<orlu::testing::SessionBus> bus_;
  std::string bus_env_;
  std::unique_ptr<XEmbedTrayHost> xembed_tray_;
  std::optional<Child> game_;
  XWindowId game_window_ = 0;
  std::optional<Child> program_;
  std::unique_ptr<LineLog> log_;
  int control_ = -1;
};

}  // namespace orlu::program
