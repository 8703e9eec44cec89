// Peak memory and time of the strict KeyValues reading (the game's configuration file, read up
// to 65,536 bytes) beside the file's size: the counters "file_bytes", "peak_bytes" (the most
// the heap held above what it held before the reading) and "peak_per_file_byte".
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "support/keyvalues.h"

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void note_allocated(void* block) {
  if (block == nullptr)
    return;
  const std::size_t live = g_live += malloc_usable_size(block);
  std::size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
}

void* counted_allocation(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr)
    throw std::bad_alloc();
  note_allocated(block);
  return block;
}

void counted_release(void* block) {
  if (block == nullptr)
    return;
  g_live -= malloc_usable_size(block);
  std::free(block);
}

constexpr std::size_t kFileLimit = 65536;

// Pairs of empty strings under `depth` nested empty-keyed blocks (the root counted), as many as
// fit in the file limit; `pair` is what one entry is written as.
std::string nested_pairs(std::size_t depth, std::string_view pair) {
  std::string open = "\"r\"{";
  std::string close = "}";
  for (std::size_t i = 1; i < depth; ++i) {
    open += "\"\"{";
    close += "}";
  }
  std::string text = open;
  while (text.size() + pair.size() + close.size() <= kFileLimit)
    text += pair;
  return text + close;
}

// The file as the program writes it.
std::string own_config() {
  return "\"ORLU Game State Integration\"\n{\n    \"uri\"       \"http://127.0.0.1:7800/gsi/\"\n"
         "    \"timeout\"   \"5.0\"\n    \"heartbeat\" \"30.0\"\n    \"data\"\n    {\n"
         "        \"provider\" \"1\"\n        \"map\"      \"1\"\n        \"player\"   \"1\"\n"
         "    }\n}\n";
}

void measure(benchmark::State& state, const std::string& text) {
  std::size_t peak = 0;
  for (auto _ : state) {
    const std::size_t before = g_live.load();
    g_peak = before;
    {
      auto document = orlu::parse_keyvalues(text);
      if (!document)
        state.SkipWithError(document.error().c_str());
      benchmark::DoNotOptimize(document);
    }
    peak = std::max(peak, g_peak.load() - before);
  }
  state.counters["file_bytes"] = static_cast<double>(text.size());
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.counters["peak_per_file_byte"] =
      static_cast<double>(peak) / static_cast<double>(text.size());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_StrictPairsUnderNestedBlocks(benchmark::State& state) {
  measure(state, nested_pairs(static_cast<std::size_t>(state.range(0)), "\"\" \"\" "));
}
BENCHMARK(BM_StrictPairsUnderNestedBlocks)->Arg(1)->Arg(30)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_StrictDensestPairs(benchmark::State& state) {
  measure(state, nested_pairs(1, "\"\"\"\""));
}
BENCHMARK(BM_StrictDensestPairs)->Unit(benchmark::kMillisecond);

void BM_StrictDensestBlocks(benchmark::State& state) {
  std::string text = "\"r\"{";
  while (text.size() + 5 <= kFileLimit)
    text += "\"\"{}";
  measure(state, text + "}");
}
BENCHMARK(BM_StrictDensestBlocks)->Unit(benchmark::kMillisecond);

void BM_StrictOwnConfig(benchmark::State& state) {
  measure(state, own_config());
}
BENCHMARK(BM_StrictOwnConfig);

}  // namespace

void* operator new(std::size_t size) {
  return counted_allocation(size);
}
void* operator new[](std::size_t size) {
  return counted_allocation(size);
}
void operator delete(void* block) noexcept {
  counted_release(block);
}
void operator delete[](void* block) noexcept {
  counted_release(block);
}
void operator delete(void* block, std::size_t) noexcept {
  counted_release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  counted_release(block);
}
