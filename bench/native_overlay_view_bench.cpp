// Cost of what the overlay does for every paint and every mouse move: the view model of the
// full-match state, the hit list over it, one hit test, and the input region.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>

#include "native_overlay/match_states.h"
#include "native_overlay/renderer/hit_map.h"
#include "native_overlay/renderer/overlay_view.h"

namespace {

using namespace orlu::native_overlay;

// The full fixture with every panel closed: ten rows in the match view.
NativeOverlayState full_match() {
  std::optional<NativeOverlayState> state = testing::read_full_native_state();
  if (!state) {
    std::abort();
  }
  testing::close_every_panel(*state);
  return std::move(*state);
}

OverlayLayoutInput match_view(const OverlayView& view) {
  OverlayLayoutInput input;
  input.client = {1920, 1080};
  input.expanded = true;
  input.view = &view;
  input.tracked_match_id = 8123456789;
  input.session_view = false;
  return input;
}

void BM_BuildOverlayView(benchmark::State& state) {
  const NativeOverlayState match = full_match();
  for (auto _ : state) {
    benchmark::DoNotOptimize(build_overlay_view(&match));
  }
}
BENCHMARK(BM_BuildOverlayView);

void BM_HitList(benchmark::State& state) {
  const NativeOverlayState match = full_match();
  const OverlayView view = *build_overlay_view(&match);
  for (auto _ : state) {
    benchmark::DoNotOptimize(overlay_hit_list(match_view(view)));
  }
}
BENCHMARK(BM_HitList);

// One mouse move: a fresh view, its hit list and the test of one point on the last row.
void BM_ViewAndHitTest(benchmark::State& state) {
  const NativeOverlayState match = full_match();
  for (auto _ : state) {
    const OverlayView view = *build_overlay_view(&match);
    benchmark::DoNotOptimize(layout_overlay(match_view(view), {300, 880}));
  }
}
BENCHMARK(BM_ViewAndHitTest);

void BM_InputRegionPixels(benchmark::State& state) {
  const NativeOverlayState match = full_match();
  const OverlayView view = *build_overlay_view(&match);
  const HitList hits = overlay_hit_list(match_view(view));
  for (auto _ : state) {
    benchmark::DoNotOptimize(input_region_pixels(hits, 2880, 1620, 1.5));
  }
}
BENCHMARK(BM_InputRegionPixels);

}  // namespace
