// A fake system for the console watcher: a scripted game process and installation, a steady
// clock and a local clock moved by hand, and the real files (tests use a temporary folder).
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "console_status/console_log_watcher.h"
#include "support/diagnostics.h"
#include "support/event_sink.h"
#include "testing/fake_clock.h"
#include "testing/faulty_file_system.h"
#include "testing/map_environment.h"

namespace orlu::console_status::testing {

using orlu::testing::MapEnvironment;
using platform::Path;

class FakeWatcherSystem : public ConsoleWatcherSystem {
 public:
  // What the process list shows.
  dota::DotaProcess listed;
  // Processes that a quick check finds alive, by ID and start time.
  std::set<std::pair<std::uint32_t, std::uint64_t>> alive;
  std::optional<std::uint32_t> process_age;
  std::vector<Path> steam_roots = {"/steam"};
  // Answers of the installation search, from an image path and from the Steam folders.
  std::optional<dota::DotaInstallation> from_image;
  std::optional<dota::DotaInstallation> from_steam;
  orlu::testing::FakeClock clock;
  platform::LocalDateTime local{2025, 6, 15, 12, 0, 0};

  // Failures to inject into the real file operations.
  std::optional<std::string> query_failure;
  std::optional<platform::FileRange> range_failure;

  // Runs inside each process search, configuration check and file read, as the system's I/O
  // would take its time there: tests look at the watcher's lock and call commands meanwhile.
  std::function<void()> during_io;

  int process_searches = 0;
  int alive_checks = 0;
  int steam_searches = 0;
  std::vector<std::pair<std::optional<Path>, bool>> gsi_calls;  // folder, game running

  // Shows a game process with this ID and start time, alive for quick checks.
  void start_game(std::uint32_t pid, std::uint64_t start_time = 1000,
                  std::optional<Path> image = std::nullopt) {
    listed = {};
    listed.pid = pid;
    listed.start_time = start_time;
    listed.running = true;
    listed.image_path = std::move(image);
    alive.insert({pid, start_time});
  }
  void stop_game() {
    listed = {};
    alive.clear();
  }
  void advance(int seconds) { clock.advance(std::chrono::seconds(seconds)); }

  dota::DotaProcess find_dota_process() override {
    ++process_searches;
    if (during_io)
      during_io();
    return listed;
  }
  bool is_process_alive(const platform::ProcessIdentity& process) override {
    ++alive_checks;
    return alive.count({process.pid, process.start_time}) != 0;
  }
  std::optional<std::uint32_t> process_age_seconds(const platform::ProcessIdentity&) override {
    return process_age;
  }
  std::vector<Path> steam_root_candidates() override {
    ++steam_searches;
    return steam_roots;
  }
  std::optional<dota::DotaInstallation> find_dota_in_steam_libraries(
      const std::optional<Path>& image_path, const std::vector<Path>&) override {
    return image_path ? from_image : from_steam;
  }
  void ensure_gsi_config(GsiConfigState&, const std::optional<Path>& folder, bool running,
                         TimePoint) override {
    gsi_calls.emplace_back(folder, running);
    if (during_io)
      during_io();
  }
  platform::FileQuery query_file(const Path& path) override {
    if (query_failure) {
      platform::FileQuery failed;
      failed.error_text = *query_failure;
      return failed;
    }
    return platform::query_file(path);
  }
  platform::FileRange read_file_range(const Path& path, std::uint64_t offset,
                                      std::size_t max_bytes) override {
    if (during_io)
      during_io();
    if (range_failure)
      return *range_failure;
    return platform::read_file_range(path, offset, max_bytes);
  }
  TimePoint steady_now() override { return clock.steady_now(); }
  platform::LocalDateTime local_now() override { return local; }
};

struct RecordedEvent {
  std::string name;
  nlohmann::json payload;
};

class RecordingEvents : public EventSink {
 public:
  std::vector<RecordedEvent> events;
  void emit(std::string_view name, nlohmann::json payload) override {
    events.push_back({std::string(name), std::move(payload)});
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const RecordedEvent& e : events)
      out.push_back(e.name);
    return out;
  }
  // The events since the last call, and forgets them.
  std::vector<RecordedEvent> take() { return std::exchange(events, {}); }
};

// Captures diagnostic lines for the life of the object.
class CapturedDiagnostics {
 public:
  CapturedDiagnostics() {
    set_diagnostic_sink([this](std::string_view line) { lines_.emplace_back(line); });
  }
  ~CapturedDiagnostics() { set_diagnostic_sink({}); }
  std::vector<std::string> take() { return std::exchange(lines_, {}); }

 private:
  std::vector<std::string> lines_;
};

inline dota::DotaInstallation installation_at(const Path& root, bool from_image = false) {
  return dota::DotaInstallation{std::nullopt, root, dota::console_log_below(root), std::nullopt,
                                from_image};
}

// A watcher with a fake system, recorded events and captured diagnostic lines.
struct WatcherFixture {
  FakeWatcherSystem system;
  RecordingEvents events;
  MapEnvironment environment;
  orlu::testing::FaultyFileSystem files;
  ConsoleLogHost host{system, events, environment, files};
  ConsoleLogWatcher watcher;
  CapturedDiagnostics diagnostics;

  void tick() { console_watcher_tick(host, watcher); }
};

inline std::string state_of(const RecordedEvent& event) {
  return event.payload.at("state").get<std::string>();
}

}  // namespace orlu::console_status::testing
