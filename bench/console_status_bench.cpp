// The console watcher's start-up scan of a 16 MiB log, the cost of a pass with nothing new, the
// time from the game's first game-state post to the watcher finding the game, and the time from
// the post after a new match's console line to the watcher's detected match.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "console_status/console_log_poll.h"
#include "console_status/console_log_tail.h"
#include "console_status/console_log_watcher.h"
#include "support/diagnostics.h"
#include "testing/fake_clock.h"

namespace orlu::console_status {
namespace {

namespace fs = std::filesystem;

// The game's process 1 (running or not), no Steam install, the real log file and a fixed
// local time.
class RealFilesSystem : public ConsoleWatcherSystem {
 public:
  static dota::DotaProcess game_process(bool running) {
    dota::DotaProcess process;
    if (running) {
      process.pid = 1;
      process.start_time = 1;
      process.running = true;
    }
    return process;
  }
  std::vector<platform::Path> steam_root_candidates() override { return {}; }
  std::optional<dota::DotaInstallation> find_dota_in_steam_libraries(
      const std::optional<platform::Path>&, const std::vector<platform::Path>&) override {
    return std::nullopt;
  }
  void ensure_gsi_config(GsiConfigState&, const std::optional<platform::Path>&, bool,
                         TimePoint) override {}
  platform::FileQuery query_file(const platform::Path& path) override {
    return platform::query_file(path);
  }
  platform::FileRange read_file_range(const platform::Path& path, std::uint64_t offset,
                                      std::size_t max_bytes) override {
    return platform::read_file_range(path, offset, max_bytes);
  }
  platform::LocalDateTime local_now() override { return {2025, 6, 15, 12, 0, 0}; }
};

// A running game, the real log file, and clocks moved by hand.
class BenchSystem final : public RealFilesSystem {
 public:
  orlu::testing::FakeClock clock;
  dota::DotaProcess find_dota_process() override { return game_process(true); }
  bool is_process_alive(const platform::ProcessIdentity&) override { return true; }
  std::optional<std::uint32_t> process_age_seconds(const platform::ProcessIdentity&) override {
    return 3600;
  }
  TimePoint steady_now() override { return clock.steady_now(); }
};

class NullEvents final : public EventSink {
 public:
  void emit(std::string_view, nlohmann::json) override {}
};

class NullEnvironment final : public platform::Environment {
 public:
  std::optional<std::string> get(std::string_view) const override { return std::nullopt; }
};

// A log of `bytes` bytes of time-stamped console lines of the kinds a running game prints, a
// match line and a game-rules state line every 20,000 lines (fixed seed: the same file each run).
fs::path write_log(std::size_t bytes) {
  static const char* const kKinds[] = {
      "[Client] CDOTAGCClientSystem::OnMessage @ k_EMsgGCToClientSteamDatagramTicket",
      "[SteamNetSockets] SDR RelayNetworkStatus:  avail=OK  config=OK  anyrelay=OK  (@)",
      "[Panorama] Loading layout file 'file://{resources}/layout/hud/hud_@.xml'",
      "[VScript] Script not found (scripts/vscripts/ability_@.lua)",
      "[Client] ChangeGameUIState: DOTA_GAME_UI_STATE_DASHBOARD -> DOTA_GAME_UI_STATE_LOADING",
      "[Networking] CNetworkGameClient::ProcessPacketEntities: delta @ from tick @",
      "[SoundSystem] Sound event 'ui.@' not found.",
      "[Client] Material materials/models/heroes/hero_@.vmat has no shader",
      "[Console] Unknown command \"cl_thirdperson_@\"",
      "[Server] Entity @ (class 'npc_dota_creep_lane') reported ENTITY_CHANGE_NONE",
  };
  const fs::path path = fs::temp_directory_path() /
                        ("orlu-bench-console-" + std::to_string(std::random_device{}()) + ".log");
  std::ofstream out(path, std::ios::binary);
  std::mt19937 random(7);
  std::size_t written = 0;
  for (unsigned n = 1; written < bytes; ++n) {
    const std::string second = (n % 60 < 10 ? "0" : "") + std::to_string(n % 60);
    std::string line;
    if (n % 20000 == 0) {
      line = "06/15 11:59:" + second +
             " [Client] Lobby MatchID: " + std::to_string(7000000000ULL + n) +
             " Player AccountID 12345678";
    } else if (n % 20000 == 5) {
      line = "06/15 11:59:" + second +
             " [Client] CDOTAGamerules: entering state 'DOTA_GAMERULES_STATE_GAME_IN_PROGRESS'";
    } else {
      line = "06/15 11:" + std::to_string(10 + n % 50) + ":" + second + " " +
             kKinds[random() % std::size(kKinds)];
      for (std::size_t at = line.find('@'); at != std::string::npos; at = line.find('@'))
        line.replace(at, 1, std::to_string(n));
    }
    line += '\n';
    out << line;
    written += line.size();
  }
  return path;
}

// Wall time of one `grep -c -E` of the tail scan's markers over `log`, the best of five runs;
// none when grep cannot be run.
std::optional<double> grep_seconds(const fs::path& log) {
  const fs::path patterns = log.string() + ".patterns";
  {
    std::ofstream out(patterns, std::ios::binary);
    for (const std::string_view marker : tail_scan_markers())
      out << marker << '\n';
  }
  const std::string command = "grep -c -E -f '" + patterns.string() + "' '" + log.string() + "'";
  std::optional<double> best;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
      break;
    char sink[256];
    while (std::fread(sink, 1, sizeof sink, pipe) > 0) {
    }
    if (pclose(pipe) != 0)
      break;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = best ? std::min(*best, seconds) : seconds;
  }
  fs::remove(patterns);
  return best;
}

struct Harness {
  Harness() {
    set_diagnostic_sink([](std::string_view) {});
  }
  ~Harness() { set_diagnostic_sink({}); }
  BenchSystem system;
  NullEvents events;
  NullEnvironment environment;
  ConsoleLogHost host{system, events, environment, platform::real_file_system()};
};

void BM_StartupScan16MiB(benchmark::State& state) {
  const fs::path log = write_log(kStartupScanBytes);
  Harness h;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ConsoleLogWatcher watcher(log.string());
    console_watcher_tick(h.host, watcher);  // probe, then the start-up scan of the whole window
    benchmark::DoNotOptimize(watcher.current_match_id);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(kStartupScanBytes));
  // The reference: grep looking for the same markers in the same file, and orlu's time over it.
  if (const std::optional<double> grep = grep_seconds(log)) {
    state.counters["grep_ms"] = *grep * 1000.0;
    state.counters["x_grep"] = seconds / *grep;
  }
  fs::remove(log);
}
BENCHMARK(BM_StartupScan16MiB)->Unit(benchmark::kMillisecond);

// A pass with nothing appended; `range(0)` is the time between passes in milliseconds: 0 keeps
// every check off, 500 is the program's period, so the quick process check and the 1 MiB
// recovery scan fall into their share of the passes.
void BM_IdlePass(benchmark::State& state) {
  const fs::path log = write_log(4 * 1024 * 1024);
  Harness h;
  ConsoleLogWatcher watcher(log.string());
  console_watcher_tick(h.host, watcher);
  const auto step = std::chrono::milliseconds(state.range(0));
  for (auto _ : state) {
    h.system.clock.advance(step);
    console_watcher_tick(h.host, watcher);
  }
  fs::remove(log);
}
BENCHMARK(BM_IdlePass)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);

// The program's poll over a real clock, with no game until `started` is set; then the probe
// finds it.
class LateGameSystem final : public RealFilesSystem {
 public:
  std::atomic<bool> started{false};
  dota::DotaProcess find_dota_process() override { return game_process(started); }
  bool is_process_alive(const platform::ProcessIdentity&) override { return started; }
  std::optional<std::uint32_t> process_age_seconds(const platform::ProcessIdentity&) override {
    return 1;
  }
  TimePoint steady_now() override { return std::chrono::steady_clock::now(); }
};

// Milliseconds from the game's start (with its first game-state post as a sign, or without
// one) to the watcher counting it as running, the game starting `phase` after the first probe.
double ms_to_detection(bool signed_post, std::chrono::milliseconds phase) {
  LateGameSystem system;
  NullEvents events;
  NullEnvironment environment;
  ProbeRequest request;
  ConsoleLogHost host{system, events, environment, platform::real_file_system(),
                      signed_post ? &request : nullptr};
  ConsoleLogWatcherCell cell(ConsoleLogWatcher("/nonexistent/console.log"));
  std::atomic<bool> stop{false};
  std::thread poll([&] {
    run_console_poll_loop(host, cell, [&](int periods) {
      request.wait_for(periods * kConsolePollPeriod);
      return !stop.load();
    });
  });
  const auto watcher_sees = [&cell](auto check) {
    for (;;) {
      if (auto held = cell.lock(); held && check(**held))
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  watcher_sees([](const ConsoleLogWatcher& w) { return w.last_probe.has_value(); });
  std::this_thread::sleep_for(phase);
  const auto start = std::chrono::steady_clock::now();
  system.started = true;
  if (signed_post)
    (void)request.request(std::chrono::steady_clock::now());
  watcher_sees([](const ConsoleLogWatcher& w) { return w.dota_running; });
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  stop = true;
  (void)request.request(std::chrono::steady_clock::now() + kProbeInterval);  // ends the wait
  poll.join();
  return ms;
}

// The game found after its first post (a sign to the watcher) beside the probe's own period
// alone, over starts spread across the period.
void BM_SignToGameDetected(benchmark::State& state) {
  set_diagnostic_sink([](std::string_view) {});
  double signed_ms = 0;
  double unsigned_ms = 0;
  int runs = 0;
  for (auto _ : state) {
    const std::chrono::milliseconds phase(500 + 1000 * (runs % 5));
    signed_ms += ms_to_detection(true, phase);
    unsigned_ms += ms_to_detection(false, phase);
    ++runs;
  }
  set_diagnostic_sink({});
  state.counters["signed_ms"] = signed_ms / runs;
  state.counters["unsigned_ms"] = unsigned_ms / runs;
}
BENCHMARK(BM_SignToGameDetected)->Iterations(5)->Unit(benchmark::kSecond)->UseRealTime();

// Milliseconds from the game writing a new match's line to its console log and posting (or, with
// `posted` false, only writing it) to the watcher's detected match, the line written `phase`
// after a pass; none when the match is not detected within five poll periods.
std::optional<double> ms_to_match(bool posted, std::chrono::milliseconds phase) {
  const fs::path log = fs::temp_directory_path() /
                       ("orlu-bench-match-" + std::to_string(std::random_device{}()) + ".log");
  std::ofstream(log, std::ios::binary) << "06/15 11:58:00 [Client] Connected to Steam\n";
  LateGameSystem system;
  system.started = true;
  NullEvents events;
  NullEnvironment environment;
  ProbeRequest request;
  ConsoleLogHost host{system, events, environment, platform::real_file_system(), &request};
  ConsoleLogWatcherCell cell{ConsoleLogWatcher(log.string())};
  std::atomic<bool> stop{false};
  std::atomic<int> passes{0};
  std::thread poll([&] {
    run_console_poll_loop(host, cell, [&](int periods) {
      request.wait_for(periods * kConsolePollPeriod);
      ++passes;
      return !stop.load();
    });
  });
  const auto until = [](auto done, std::chrono::steady_clock::time_point deadline) {
    while (!done() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    return done();
  };
  const auto running = [&cell] {
    auto held = cell.lock();
    return held && (**held).dota_running;
  };
  std::optional<double> ms;
  if (until(running, std::chrono::steady_clock::now() + 10 * kConsolePollPeriod)) {
    const int seen = passes.load();
    (void)until([&] { return passes.load() > seen; },
                std::chrono::steady_clock::now() + 2 * kConsolePollPeriod);
    std::this_thread::sleep_for(phase);
    const auto start = std::chrono::steady_clock::now();
    std::ofstream(log, std::ios::binary | std::ios::app)
        << "06/15 11:59:00 [Client] Lobby created, connecting to MatchID 7412345678 Player "
           "AccountID 12345678\n";
    if (posted)
      (void)request.request(start);
    const auto detected = [&cell] {
      auto held = cell.lock();
      return held && (**held).current_match_id == 7412345678ULL;
    };
    if (until(detected, start + 5 * kConsolePollPeriod))
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
               .count();
  }
  stop = true;
  (void)request.request(std::chrono::steady_clock::now());  // ends the wait: the game runs
  poll.join();
  fs::remove(log);
  return ms;
}

// The match found after the post that follows its console line beside the poll's own period
// alone, over lines written across the period.
void BM_PostToMatchDetected(benchmark::State& state) {
  set_diagnostic_sink([](std::string_view) {});
  double posted_ms = 0;
  double unposted_ms = 0;
  int runs = 0;
  for (auto _ : state) {
    const std::chrono::milliseconds phase(50 + 90 * (runs % 5));
    const std::optional<double> posted = ms_to_match(true, phase);
    const std::optional<double> unposted = ms_to_match(false, phase);
    if (!posted || !unposted) {
      state.SkipWithError("the match was not detected");
      break;
    }
    posted_ms += *posted;
    unposted_ms += *unposted;
    ++runs;
  }
  set_diagnostic_sink({});
  if (runs > 0) {
    state.counters["posted_ms"] = posted_ms / runs;
    state.counters["unposted_ms"] = unposted_ms / runs;
  }
}
BENCHMARK(BM_PostToMatchDetected)->Iterations(5)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace orlu::console_status
