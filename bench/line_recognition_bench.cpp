// Console-line recognition throughput: every appended line passes the match-ID and the "status"
// recognisers, and time-stamped tail lines the time stamp reader.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "console_status/line_recognition.h"

namespace {

using namespace orlu::console_status;

// Measures three recognisers run one after another on each line of a sample log. The lines are
// copied into strings before timing starts, and one parser state goes to the status recogniser for
// all of them.
std::vector<std::string> sample_lines() {
  const char* lines[] = {
      "05/31 21:07:20 [Client] Lobby MatchID: 8123456789 Player AccountID 12345678",
      "05/31 21:07:21 [Console] CDOTAGamerules: entering state 'DOTA_GAMERULES_STATE_PRE_GAME'",
      "05/31 21:07:22 [Client] ---------players--------",
      "05/31 21:07:22 [Client]   id     time ping loss      state   rate adr name",
      "05/31 21:07:22 [Client]  2 12:01 35 0 active 80000 loopback 'Alpha Beta'",
      "05/31 21:07:22 [Client] # 3 \"Some   Name\" STEAM_1:0:1 00:10 20 0 active",
      "05/31 21:07:22 [Client] #end",
      "05/31 21:07:23 [SteamNetSockets] SDR RelayNetworkStatus: avail=OK config=OK anyrelay=OK",
      "05/31 21:07:24 [Panorama] Loading layout file 'file://{resources}/layout/hud.xml'",
  };
  std::vector<std::string> out;
  // Nine lines repeated 100 times make 900 per pass, with the order inside each block kept.
  for (int i = 0; i < 100; ++i) {
    for (const char* line : lines) {
      out.emplace_back(line);
    }
  }
  return out;
}

void BM_ConsoleLineRecognition(benchmark::State& state) {
  const std::vector<std::string> lines = sample_lines();
  std::size_t bytes = 0;
  for (const std::string& line : lines) {
    // The extra byte stands for the newline, which the samples leave out.
    bytes += line.size() + 1;
  }
  // Declared outside the loop, so it is not reset between passes.
  StatusParserState parser;
  for (auto _ : state) {
    for (const std::string& line : lines) {
      benchmark::DoNotOptimize(parse_line_time(line));
      benchmark::DoNotOptimize(parse_match_id_line(line));
      benchmark::DoNotOptimize(parse_status_line(parser, line));
    }
  }
  // Each line counts once although three calls receive it, so the rate is log bytes through all
  // three together.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

BENCHMARK(BM_ConsoleLineRecognition);

}  // namespace
