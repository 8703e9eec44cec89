// Cost of reading and validating the overlay view-model the page sends on every change, and of
// the store snapshot the overlay takes for every paint.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "native_overlay/state/reading.h"
#include "native_overlay/state/store.h"
#include "native_overlay/state/validation.h"
#include "overlay_state_fixtures.h"

namespace {

using nlohmann::json;
using orlu::Result;
using namespace orlu::native_overlay;
using orlu::bench::full_state;
using orlu::bench::large_state;

void read_and_validate(benchmark::State& bench, const json& snapshot) {
  if (auto state = deserialize_native_overlay_state(snapshot);
      !state || !validate_native_overlay_state(*state)) {
    bench.SkipWithError("the benchmark state is not valid");
    return;
  }
  for (auto _ : bench) {
    auto state = deserialize_native_overlay_state(snapshot);
    benchmark::DoNotOptimize(validate_native_overlay_state(*state).ok());
  }
  bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(snapshot.dump().size()));
}

void BM_ReadValidateFull(benchmark::State& bench) {
  read_and_validate(bench, full_state());
}
BENCHMARK(BM_ReadValidateFull);

void BM_ReadValidateLarge(benchmark::State& bench) {
  const json large = large_state();
  bench.counters["json_bytes"] = static_cast<double>(large.dump().size());
  read_and_validate(bench, large);
}
BENCHMARK(BM_ReadValidateLarge);

// Mean time of one call of `run` over `calls` calls.
template <class Run>
double mean_seconds(Run&& run, std::int64_t calls) {
  const auto start = std::chrono::steady_clock::now();
  for (std::int64_t call = 0; call < calls; ++call)
    run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
         static_cast<double>(calls);
}

// The JSON text as the page sends it, parsed, read and validated by `read_state` on every
// iteration; the reference beside it is a plain simdjson DOM parse of the same text, timed over
// as many calls.
template <class ReadState>
void parse_read_validate(benchmark::State& bench, const std::string& text, ReadState read_state) {
  if (auto read = read_state(text); !read || !validate_native_overlay_state(*read)) {
    bench.SkipWithError("the benchmark state is not valid");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : bench) {
    auto read = read_state(text);
    benchmark::DoNotOptimize(validate_native_overlay_state(*read).ok());
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(bench.iterations());
  simdjson::dom::parser parser;
  const double reference = mean_seconds(
      [&] {
        simdjson::dom::element root;
        benchmark::DoNotOptimize(parser.parse(text).get(root));
      },
      bench.iterations());
  bench.counters["json_bytes"] = static_cast<double>(text.size());
  bench.counters["simdjson_us"] = reference * 1e6;
  bench.counters["x_simdjson"] = seconds / reference;
}

Result<NativeOverlayState> read_through_nlohmann(const std::string& text) {
  return deserialize_native_overlay_state(json::parse(text));
}

// Today's command path (nlohmann's parse and DOM) and the text read through simdjson's DOM,
// over the full state and the large one.
BENCHMARK_CAPTURE(parse_read_validate, NlohmannFull, full_state().dump(), read_through_nlohmann)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(parse_read_validate, NlohmannLarge, large_state().dump(), read_through_nlohmann)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(parse_read_validate, SimdjsonFull, full_state().dump(),
                  deserialize_native_overlay_state_text)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(parse_read_validate, SimdjsonLarge, large_state().dump(),
                  deserialize_native_overlay_state_text)
    ->Unit(benchmark::kMicrosecond);

// The full state with its members in the order the page writes them (the records' declared
// order, optional members left out where the page leaves them out) rather than nlohmann's.
BENCHMARK_CAPTURE(parse_read_validate, SimdjsonFullPageOrder,
                  orlu::bench::full_state_in_page_order(), deserialize_native_overlay_state_text)
    ->Unit(benchmark::kMicrosecond);

NativeOverlayState read_large() {
  auto state = deserialize_native_overlay_state(large_state());
  if (!state)
    std::abort();
  return std::move(state).value();
}

// What the overlay thread pays per paint: a shared snapshot of the stored state.
void BM_StoreSnapshot(benchmark::State& bench) {
  NativeOverlayStore store;
  if (!store.offer(read_large())) {
    bench.SkipWithError("offer failed");
    return;
  }
  for (auto _ : bench)
    benchmark::DoNotOptimize(store.snapshot());
}
BENCHMARK(BM_StoreSnapshot);

// For comparison: a deep copy of the same state, which a copying snapshot would cost.
void BM_DeepCopyLarge(benchmark::State& bench) {
  const NativeOverlayState state = read_large();
  for (auto _ : bench) {
    NativeOverlayState copy = state;
    benchmark::DoNotOptimize(copy.revision);
  }
}
BENCHMARK(BM_DeepCopyLarge);

}  // namespace
