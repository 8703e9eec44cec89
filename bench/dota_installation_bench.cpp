// Reading a hostile library list: about 1 MiB naming 34,000 libraries, each twice.
#include <benchmark/benchmark.h>

#include <string>

#include "dota_installation/library_folders.h"

namespace orlu::dota {
namespace {

// Times library_paths_from_vdf alone: the text is built once before the loop, and its size gives
// the throughput.
std::string huge_library_list() {
  std::string text = "\"libraryfolders\"\n{\n";
  for (int i = 0; i < 34'000; ++i) {
    // The two spellings differ only in trailing slashes: entry 7 names "/mnt/lib7" and then
    // "/mnt/lib7//", so comparing the raw text would not show them to be equal.
    const std::string path = "/mnt/lib" + std::to_string(i);
    text +=
        "\"" + std::to_string(i) + "\" { \"path\" \"" + path + "\" \"path\" \"" + path + "//\" }\n";
  }
  return text + "}\n";
}

void BM_LibraryPathsFromHugeList(benchmark::State& state) {
  const std::string text = huge_library_list();
  for (auto _ : state) {
    benchmark::DoNotOptimize(library_paths_from_vdf(text));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LibraryPathsFromHugeList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orlu::dota
