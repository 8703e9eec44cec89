// The real program under an Xvfb of its own with openbox as window manager and a stand-in game
// in the foreground: it starts, answers a game-state post, its page reads the state back, the
// opening hotkey shows the window over the game without taking the focus, and "quit" ends it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/x11_desktop.h"
#include "platform/desktop/xcb_screen.h"
#include "platform/tcp.h"
#include "program/library_environment.h"
#include "program/program_fixture.h"
#include "program/startup.h"
#include "testing/active_window.h"
#include "testing/session_bus.h"
#include "testing/temp_dir.h"
#include "testing/test_child.h"
#include "testing/tray_hosts.h"
#include "testing/x_queries.h"
#include "testing/xvfb_server.h"

extern char** environ;

namespace orlu::program {
namespace {

std::string post_game_state(std::uint16_t port, const std::string& body) {
  auto connection = platform::connect_to_loopback(port, kPatience);
  if (!connection) {
    return connection.error();
  }
  const std::string request =
      "POST /gsi/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\n\r\n" + body;
  if (Status sent = connection->write_all(request); !sent) {
    return sent.error();
  }
  std::string answer;
  std::array<char, 512> buffer{};
  while (answer.find("\r\n") == std::string::npos) {
    auto got = connection->read(buffer, std::chrono::steady_clock::now() + kPatience);
    if (!got || *got == 0) {
      break;
    }
    answer.append(buffer.data(), *got);
  }
  return answer.substr(0, answer.find("\r\n"));
}

TEST_F(ProgramTest, StartsReceivesGameStateShowsOverTheGameAndQuits) {
  start_xembed_tray();
  start_game();
  ASSERT_FALSE(HasFatalFailure());
  start_program();

  const auto listening =
      log_->wait_for(std::regex("^LOCAL_GSI status=listening address=127\\.0\\.0\\.1:(\\d+)$"));
  ASSERT_TRUE(listening.has_value()) << log_->all();
  const auto port = static_cast<std::uint16_t>(std::stoi((*listening)[1]));

  // The receiver answers a game-state post.
  const std::string state = R"({"map":{"matchid":"7412","game_state":"playing"},"player":{}})";
  EXPECT_EQ(post_game_state(port, state), "HTTP/1.1 204 No Content");

  // The page reads it back through its bridge; until the page has loaded the probe fails.
  const std::optional<nlohmann::json> read_back = read_snapshot_through_page();
  ASSERT_TRUE(read_back.has_value()) << log_->all();
  EXPECT_EQ(read_back->at("payload"), nlohmann::json::parse(state));
  EXPECT_GT(read_back->at("received_at_ms").get<std::uint64_t>(), 0U);

  // With a tray to open it from, the main window starts hidden.
  EXPECT_FALSE(a_program_window_is_viewable());
  // Switched off, the native overlay starts no thread.
  EXPECT_FALSE(overlay_thread_runs());
  EXPECT_EQ(log_->all().find("NATIVE_CONTROLLER_START"), std::string::npos) << log_->all();

  // The opening hotkey, with the game in the foreground, shows the window over it.
  ASSERT_EQ(server_->xdotool_key("ctrl+shift+d"), 0);
  ASSERT_TRUE(log_->wait_for(std::regex("^HOTKEY pressed visible=false action=show result=ok$")))
      << log_->all();
  EXPECT_TRUE(eventually([&] {
    for (const xcb_window_t window : program_windows()) {
      if (queries_->viewable(window)) {
        return true;
      }
    }
    return false;
  })) << log_->all();
  // The game keeps the focus once the window manager has handled everything the new window's
  // map set off.
  ASSERT_TRUE(queries_->window_manager_caught_up(kPatience));
  EXPECT_EQ(desktop_->active_window(), game_window_);
  EXPECT_TRUE(log_->wait_for(std::regex("^OVERLAY_SHOW source=hotkey$")).has_value());

  // "Выйти" in the tray menu ends the program with exit code 0.
  send("tray-menu quit");
  EXPECT_EQ(program_->wait_for_exit(), 0) << log_->all();
}

TEST_F(ProgramTest, ShowsTheNativeOverlayOverTheGame) {
  start_xembed_tray();
  start_game();
  ASSERT_FALSE(HasFatalFailure());
  overlay_setting_ = "on";
  start_program();

  const auto created =
      log_->wait_for(std::regex("^NATIVE_HWND_CREATED hwnd=HWND\\(0x([0-9a-f]+)\\)$"));
  ASSERT_TRUE(created.has_value()) << log_->all();
  const auto overlay = static_cast<xcb_window_t>(std::stoul((*created)[1], nullptr, 16));
  char game_handle[16];
  std::snprintf(game_handle, sizeof game_handle, "%x", game_window_);
  EXPECT_TRUE(log_->wait_for(std::regex("^NATIVE_DOTA_FOUND pid=" + std::to_string(game_->pid()) +
                                        " hwnd=HWND\\(0x" + game_handle + "\\)$"))
                  .has_value())
      << log_->all();
  EXPECT_TRUE(eventually([&] { return queries_->viewable(overlay); })) << log_->all();
  EXPECT_TRUE(overlay_thread_runs());

  // Collapsed, only the toggle square takes clicks. Once set-up is done (the page answers), the
  // opening hotkey over the game expands the overlay (its panel takes clicks too) and collapses it
  // again.
  ASSERT_TRUE(read_snapshot_through_page().has_value()) << log_->all();
  ASSERT_TRUE(eventually([&] { return area(queries_->input_region(overlay)) > 0; })) << log_->all();
  const long collapsed = area(queries_->input_region(overlay));
  ASSERT_EQ(server_->xdotool_key("ctrl+shift+d"), 0);
  EXPECT_TRUE(eventually([&] { return area(queries_->input_region(overlay)) > 2 * collapsed; }))
      << log_->all();
  // A press within 300 ms of the last accepted one is ignored: the second waits that long first.
  std::this_thread::sleep_for(400ms);
  ASSERT_EQ(server_->xdotool_key("ctrl+shift+d"), 0);
  EXPECT_TRUE(eventually([&] { return area(queries_->input_region(overlay)) < 2 * collapsed; }))
      << log_->all();

  send("tray-menu quit");
  EXPECT_EQ(program_->wait_for_exit(), 0) << log_->all();
}

// The environment a process was started with, "NAME=value" entries.
std::vector<std::string> start_environment(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  std::vector<std::string> entries;
  for (std::string entry; std::getline(file, entry, '\0');) {
    entries.push_back(entry);
  }
  return entries;
}

// The processes below `root`, children and their children.
std::vector<pid_t> descendants_of(pid_t root) {
  std::vector<std::pair<pid_t, pid_t>> parents;  // {process, its parent}
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", failed)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    std::getline(stat, text);
    // The parent is the second field after the parenthesised command name.
    std::istringstream fields(text.substr(text.rfind(')') + 1));
    std::string state;
    pid_t parent_pid = 0;
    if (fields >> state >> parent_pid) {
      parents.emplace_back(static_cast<pid_t>(std::stol(name)), parent_pid);
    }
  }
  std::vector<pid_t> found = {root};
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (const auto& [process, parent] : parents) {
      if (parent == found[i]) {
        found.push_back(process);
      }
    }
  }
  found.erase(found.begin());
  return found;
}

std::string process_name(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// The libraries' settings reach the web process the program starts (the engine's processes read
// them as they start), and a value the user set already is kept.
TEST_F(ProgramTest, StartsItsWebProcessWithTheLibrarySettings) {
  const platform::EnvironmentVariable& chosen = kLibraryEnvironment.front();
  user_environment_ = {std::string(chosen.name) + "=chosen-by-user"};
  start_program();
  ASSERT_TRUE(read_snapshot_through_page().has_value()) << log_->all();

  pid_t web_process = 0;
  for (const pid_t child : descendants_of(program_->pid())) {
    if (process_name(child) == "WebKitWebProces") {
      web_process = child;
    }
  }
  ASSERT_NE(web_process, 0);
  const std::vector<std::string> environment = start_environment(web_process);
  for (const platform::EnvironmentVariable& setting : kLibraryEnvironment) {
    const std::string name(setting.name);
    // This test's own environment, which the program inherits too, may hold a setting already.
    const char* inherited = std::getenv(name.c_str());
    const std::string expected = &setting == &chosen    ? "chosen-by-user"
                                 : inherited != nullptr ? inherited
                                                        : std::string(setting.value);
    EXPECT_THAT(environment, ::testing::Contains(name + "=" + expected));
  }

  send("tray-menu quit");
  EXPECT_EQ(program_->wait_for_exit(), 0) << log_->all();
}

// Where nothing can show the tray icon the window is shown at start, and says why; with either
// kind of tray host it starts hidden, and a watcher gets the program's item.
TEST_F(ProgramTest, TheWindowIsShownAtStartOnlyWhereNoTrayCanShowTheIcon) {
  if (!bus_) {
    GTEST_SKIP() << "dbus-daemon is not installed";
  }
  enum class Host { none, xembed, watcher };
  for (const Host host : {Host::none, Host::xembed, Host::watcher}) {
    SCOPED_TRACE(host == Host::none ? "no tray host" : host == Host::xembed ? "XEmbed" : "watcher");
    std::unique_ptr<orlu::testing::Panel> panel;
    if (host == Host::xembed) {
      start_xembed_tray();
    } else if (host == Host::watcher) {
      panel = std::make_unique<orlu::testing::Panel>(bus_->address());
      ASSERT_TRUE(panel->serve_watcher());
    }
    start_program();
    ASSERT_TRUE(read_snapshot_through_page().has_value()) << log_->all();
    if (host == Host::none) {
      EXPECT_TRUE(
          log_->wait_for(std::regex("^TRAY_HOST status=missing action=show_main_window reason=."))
              .has_value())
          << log_->all();
      EXPECT_TRUE(eventually([&] { return a_program_window_is_viewable(); })) << log_->all();
    } else {
      if (panel) {
        EXPECT_TRUE(panel->wait_for_item());
      }
      EXPECT_TRUE(
          log_->wait_for(std::regex(host == Host::xembed
                                        ? "^TRAY_HOST status=present kind=xembed$"
                                        : "^TRAY_HOST status=present kind=status_notifier$"))
              .has_value())
          << log_->all();
      EXPECT_FALSE(a_program_window_is_viewable());
    }
    send("tray-menu quit");
    EXPECT_EQ(program_->wait_for_exit(), 0) << log_->all();
    TearDown();
    xembed_tray_.reset();
  }
}

// Steam installed as a Flatpak or as a snap, with no game running, is found at start: the
// game-state configuration is written into its game's folder at once.
TEST_F(ProgramTest, FindsAFlatpakOrASnapSteamAtStart) {
  // In a process namespace of its own where the machine allows it, so that no other test's
  // stand-in game stands for the installation instead.
  const std::string unshare = find_in_path("unshare");
  if (!unshare.empty() &&
      std::system((unshare + " -p -f --mount-proc true >/dev/null 2>&1").c_str()) == 0) {
    launcher_ = {unshare, "-p", "-f", "--mount-proc", "--kill-child"};
  }
  struct Case {
    const char* name;
    const char* sandbox;  // the sandboxed Steam's home below the user's
    bool flatpak;
  };
  const Case cases[] = {
      {"Flatpak", ".var/app/com.valvesoftware.Steam", true},
      {"snap", "snap/steam/common", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user_home_ = home_.path() / c.name;
    const std::filesystem::path sandbox = user_home_ / c.sandbox;
    const std::filesystem::path steam = sandbox / ".local/share/Steam";
    const std::filesystem::path game = steam / "steamapps/common/dota 2 beta";
    std::filesystem::create_directories(game / "game/dota/cfg");
    // The library list (and a Flatpak's registry file) name the Steam folder as Steam sees it:
    // inside a Flatpak its own home lies over the user's, so the folder named is missing outside.
    const std::string inside_view =
        (c.flatpak ? user_home_ / ".local/share/Steam" : steam).string();
    std::ofstream(steam / "steamapps/libraryfolders.vdf")
        << "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" << inside_view
        << "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"570\"\t\t\"41563176520\"\n"
           "\t\t}\n\t}\n}\n";
    std::ofstream(steam / "steamapps/appmanifest_570.acf")
        << "\"AppState\"\n{\n\t\"appid\"\t\t\"570\"\n\t\"name\"\t\t\"Dota 2\"\n"
           "\t\"installdir\"\t\t\"dota 2 beta\"\n}\n";
    if (c.flatpak) {
      std::filesystem::create_directories(sandbox / ".steam");
      std::filesystem::create_directory_symlink("../.local/share/Steam", sandbox / ".steam/steam");
      std::ofstream(sandbox / ".steam/registry.vdf")
          << "\"Registry\"\n{\n\t\"HKCU\"\n\t{\n\t\t\"Software\"\n\t\t{\n\t\t\t\"Valve\"\n"
             "\t\t\t{\n\t\t\t\t\"Steam\"\n\t\t\t\t{\n\t\t\t\t\t\"SteamPath\"\t\t\""
          << inside_view << "\"\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";
    }

    start_program();
    const auto written =
        log_->wait_for(std::regex("^GSI_CONFIG status=created restart_required=false path=(.*)$"));
    ASSERT_TRUE(written.has_value()) << log_->all();
    const std::filesystem::path config =
        game / "game/dota/cfg/gamestate_integration/gamestate_integration_orlu.cfg";
    ASSERT_TRUE(std::filesystem::exists(config)) << log_->all();
    EXPECT_TRUE(std::filesystem::equivalent((*written)[1].str(), config)) << (*written)[1];
    EXPECT_NE(log_->all().find("dota_install_detected"), std::string::npos) << log_->all();

    send("tray-menu quit");
    EXPECT_EQ(program_->wait_for_exit(), 0) << log_->all();
    TearDown();
  }
}

TEST_F(ProgramTest, ASecondLaunchShowsTheRunningCopysWindowAndEnds) {
  start_xembed_tray();
  start_program();
  // Once the page answers, the first copy's setup, its channel included, is done.
  ASSERT_TRUE(read_snapshot_through_page().has_value()) << log_->all();
  ASSERT_FALSE(a_program_window_is_viewable());

  SecondLaunch second;
  ASSERT_NO_FATAL_FAILURE(launch_second_copy(second));
  LineLog& second_log = *second.log;
  EXPECT_EQ(second.child->wait_for_exit(), 0) << second_log.all();
  EXPECT_TRUE(second_log.wait_for(std::regex("^INSTANCE_ALREADY_RUNNING .*result=ok")).has_value())
      << second_log.all();
  EXPECT_TRUE(eventually([&] { return a_program_window_is_viewable(); })) << log_->all();

  send("tray-menu quit");
  EXPECT_EQ(program_->wait_for_exit(), 0) << log_->all();
}

TEST_F(ProgramTest, ASecondLaunchThatCannotReachTheRunningCopySaysItIsRunning) {
  start_xembed_tray();
  start_program();
  ASSERT_TRUE(read_snapshot_through_page().has_value()) << log_->all();
  // The running copy's channel gone, as on a folder that cannot hold a socket.
  ASSERT_TRUE(std::filesystem::remove(channel_socket()));

  SecondLaunch second;
  ASSERT_NO_FATAL_FAILURE(launch_second_copy(second));
  LineLog& second_log = *second.log;
  EXPECT_TRUE(second_log.wait_for(std::regex("orlu is already running")).has_value())
      << second_log.all();
  EXPECT_EQ(second.child->wait_for_exit(), kStartupFailed) << second_log.all();
  EXPECT_EQ(second_log.all().find("hotkey is held"), std::string::npos) << second_log.all();
  EXPECT_FALSE(a_program_window_is_viewable());

  // The first copy runs on and quits as usual.
  send("tray-menu quit");
  EXPECT_EQ(program_->wait_for_exit(), 0) << log_->all();
}

TEST_F(ProgramTest, ADirectoryAtTheChannelsPathIsNamedByBothCopies) {
  std::filesystem::create_directories(channel_socket());
  start_xembed_tray();
  start_program();
  ASSERT_TRUE(read_snapshot_through_page().has_value()) << log_->all();
  const std::string said = "INSTANCE_CHANNEL result=error: " + channel_socket().string() +
                           " is a directory, not a socket: later launches cannot reach this copy";
  EXPECT_TRUE(log_->wait_for(std::regex("^INSTANCE_CHANNEL .*")).has_value()) << log_->all();
  const std::string first_log = log_->all();
  ASSERT_NE(first_log.find(said), std::string::npos) << first_log;
  EXPECT_EQ(first_log.find(said), first_log.rfind(said)) << "said once: " << first_log;

  SecondLaunch second;
  ASSERT_NO_FATAL_FAILURE(launch_second_copy(second));
  LineLog& second_log = *second.log;
  EXPECT_EQ(second.child->wait_for_exit(), kStartupFailed) << second_log.all();
  EXPECT_NE(second_log.all().find(
                "INSTANCE_ALREADY_RUNNING action=show_main_window result=error: " +
                channel_socket().string() + " is a directory, not the running copy's channel"),
            std::string::npos)
      << second_log.all();
  EXPECT_TRUE(std::filesystem::is_directory(channel_socket()));

  send("tray-menu quit");
  EXPECT_EQ(program_->wait_for_exit(), 0) << log_->all();
}

// A download of an update or a save of the console-log path cut by a kill leaves its file,
// named by the writer's process ID, behind: the next start removes those whose process no
// longer runs and keeps a running copy's.
TEST_F(ProgramTest, RemovesTheLeftoversOfEndedWritersAtStartAndKeepsARunningCopys) {
  // The program started from a folder of its own, beside which its updates are staged.
  const std::filesystem::path folder = home_.path() / "bin";
  std::filesystem::create_directories(folder);
  program_file_ = folder / "orlu";
  std::error_code not_linked;
  std::filesystem::create_hard_link(ORLU_PROGRAM, program_file_, not_linked);
  if (not_linked) {
    ASSERT_TRUE(std::filesystem::copy_file(ORLU_PROGRAM, program_file_));
  }
  // An ID above the system's largest never runs; this test's own does.
  std::uint64_t pid_max = 0;
  std::ifstream("/proc/sys/kernel/pid_max") >> pid_max;
  ASSERT_GT(pid_max, 0u);
  const std::string ended = std::to_string(pid_max + 1);
  const std::string running = std::to_string(getpid());
  const std::filesystem::path data = home_.path() / "data" / "orlu";
  std::filesystem::create_directories(data);
  const auto package = [&](const std::string& pid) { return folder / (".orlu.update-" + pid); };
  const auto saved = [&](const std::string& pid) {
    return data / (".console-log.json." + pid + ".tmp");
  };
  for (const std::string& pid : {ended, running}) {
    std::ofstream(package(pid)) << "the first part of a package";
    std::ofstream(saved(pid)) << "{\"pa";
  }

  start_xembed_tray();
  start_program();
  ASSERT_TRUE(log_->wait_for(std::regex("^LOCAL_GSI status=listening")).has_value()) << log_->all();
  EXPECT_FALSE(std::filesystem::exists(package(ended)));
  EXPECT_FALSE(std::filesystem::exists(saved(ended)));
  EXPECT_TRUE(std::filesystem::exists(package(running)));
  EXPECT_TRUE(std::filesystem::exists(saved(running)));

  send("tray-menu quit");
  EXPECT_EQ(program_->wait_for_exit(), 0) << log_->all();
}

// A read-only home: a second launch cannot make its lock file. It says so, and shows the running
// copy through the channel in the data folder, which that copy made before the home became
// read-only.
TEST_F(ProgramTest, ASecondLaunchInAReadOnlyHomeSaysSoAndShowsTheRunningCopy) {
  const auto read_only = read_only_home_launcher();
  if (!read_only) {
    GTEST_SKIP() << "no mount namespace of its own here";
  }
  start_xembed_tray();
  start_program();
  ASSERT_TRUE(read_snapshot_through_page().has_value()) << log_->all();
  ASSERT_FALSE(a_program_window_is_viewable());

  SecondLaunch second;
  ASSERT_NO_FATAL_FAILURE(launch_second_copy(second, *read_only));
  LineLog& second_log = *second.log;
  EXPECT_EQ(second.child->wait_for_exit(), 0) << second_log.all();
  const std::string lock = (home_.path() / "data" / "orlu" / "instance.lock").string();
  EXPECT_NE(second_log.all().find("INSTANCE_LOCK result=error: the data folder cannot be written: "
                                  "cannot open " +
                                  lock + ": Read-only file system"),
            std::string::npos)
      << second_log.all();
  EXPECT_TRUE(second_log.wait_for(std::regex("^INSTANCE_ALREADY_RUNNING .*result=ok")).has_value())
      << second_log.all();
  EXPECT_TRUE(eventually([&] { return a_program_window_is_viewable(); })) << log_->all();

  send("tray-menu quit");
  EXPECT_EQ(program_->wait_for_exit(), 0) << log_->all();
}

// Both copies in a read-only home: the lock and the channel are in the user's runtime folder,
// through which the second launch shows the first copy; without one it says what is wrong.
TEST_F(ProgramTest, InAReadOnlyHomeTheRuntimeFolderHoldsTheLock) {
  const auto read_only = read_only_home_launcher();
  if (!read_only) {
    GTEST_SKIP() << "no mount namespace of its own here";
  }
  const std::string data = (home_.path() / "data" / "orlu").string();
  const std::string cannot_write =
      "INSTANCE_LOCK result=error: the data folder cannot be written: cannot create " + data +
      ": Read-only file system";
  for (const bool with_runtime_folder : {true, false}) {
    SCOPED_TRACE(with_runtime_folder ? "runtime folder" : "no runtime folder");
    runtime_folder_ = with_runtime_folder ? runtime_.path() : std::filesystem::path();
    launcher_ = *read_only;
    start_xembed_tray();
    start_program();
    ASSERT_TRUE(read_snapshot_through_page().has_value()) << log_->all();
    EXPECT_NE(log_->all().find(cannot_write), std::string::npos) << log_->all();
    ASSERT_FALSE(a_program_window_is_viewable());

    SecondLaunch second;
    ASSERT_NO_FATAL_FAILURE(launch_second_copy(second, *read_only));
    LineLog& second_log = *second.log;
    const int exit_code = second.child->wait_for_exit();
    const std::string said = second_log.all();
    EXPECT_NE(said.find(cannot_write), std::string::npos) << said;
    if (with_runtime_folder) {
      EXPECT_EQ(exit_code, 0) << said;
      EXPECT_NE(said.find("INSTANCE_ALREADY_RUNNING action=show_main_window result=ok"),
                std::string::npos)
          << said;
      EXPECT_TRUE(eventually([&] { return a_program_window_is_viewable(); })) << log_->all();
    } else {
      EXPECT_EQ(exit_code, kStartupFailed) << said;
      EXPECT_NE(said.find("INSTANCE_LOCK result=error: no other folder holds the lock: "
                          "XDG_RUNTIME_DIR is not set"),
                std::string::npos)
          << said;
      EXPECT_NE(said.find("hotkey is held by another program: Ctrl+Shift+KeyD (perhaps a copy of "
                          "orlu this one cannot see: the data folder cannot hold the instance "
                          "lock)"),
                std::string::npos)
          << said;
      EXPECT_FALSE(a_program_window_is_viewable());
    }

    send("tray-menu quit");
    EXPECT_EQ(program_->wait_for_exit(), 0) << log_->all();
    TearDown();
    xembed_tray_.reset();
  }
}

}  // namespace
}  // namespace orlu::program
