// The console watcher's start-up scan of a 16 MiB log and the cost of a pass with nothing new.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "console_status/console_log_watcher.h"
#include "support/diagnostics.h"

namespace orlu::console_status {
namespace {

namespace fs = std::filesystem;

// A running game, the real log file, and clocks moved by hand.
class BenchSystem final : public ConsoleWatcherSystem {
 public:
  TimePoint now{};
  dota::DotaProcess find_dota_process() override {
    dota::DotaProcess process;
    process.pid = 1;
    process.start_time = 1;
    process.running = true;
    return process;
  }
  bool is_process_alive(const platform::ProcessIdentity&) override { return true; }
  std::optional<std::uint32_t> process_age_seconds(const platform::ProcessIdentity&) override {
    return 3600;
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
  TimePoint steady_now() override { return now; }
  platform::LocalDateTime local_now() override { return {2025, 6, 15, 12, 0, 0}; }
};

class NullEvents final : public EventSink {
 public:
  void emit(std::string_view, nlohmann::json) override {}
};

class NullEnvironment final : public platform::Environment {
 public:
  std::optional<std::string> get(std::string_view) const override { return std::nullopt; }
};

// A log of `bytes` bytes of time-stamped console lines, a match line near its end.
fs::path write_log(std::size_t bytes) {
  const fs::path path = fs::temp_directory_path() /
                        ("orlu-bench-console-" + std::to_string(std::random_device{}()) + ".log");
  std::ofstream out(path, std::ios::binary);
  std::size_t written = 0;
  unsigned n = 0;
  while (written < bytes) {
    std::string line = "06/15 11:" + std::to_string(10 + n % 50) +
                       ":00 [Client] CDOTAGCClientSystem::OnMessage " + std::to_string(n) +
                       " state DOTA_GAMERULES_STATE_GAME_IN_PROGRESS\n";
    if (n % 5000 == 4999)
      line = "06/15 11:59:00 [Client] Lobby MatchID: " + std::to_string(7000000000ULL + n) + "\n";
    out << line;
    written += line.size();
    ++n;
  }
  return path;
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
  for (auto _ : state) {
    ConsoleLogWatcher watcher(log.string());
    console_watcher_tick(h.host, watcher);  // probe, then the start-up scan of the whole window
    benchmark::DoNotOptimize(watcher.current_match_id);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(kStartupScanBytes));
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
    h.system.now += step;
    console_watcher_tick(h.host, watcher);
  }
  fs::remove(log);
}
BENCHMARK(BM_IdlePass)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orlu::console_status
