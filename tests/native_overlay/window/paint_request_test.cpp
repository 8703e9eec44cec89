// What each paint of the overlay window asks of the renderer.
#include <gtest/gtest.h>

#include "native_overlay/overlay_states.h"
#include "native_overlay/window/paint_request.h"

namespace orlu::native_overlay {
namespace {

using namespace std::chrono_literals;

TEST(OverlayPaintRequest, CarriesTheWindowsViewStateAndSize) {
  OverlayViewState state;
  state.expanded = true;
  state.details_key = "search:7";
  state.expanded_card_key = "r1";
  state.tracked_match_id = 42;
  // The ids run newest-looking first rather than ascending, and the vector comparison below is
  // order-sensitive, so a request that sorted them would fail.
  state.session_match_ids = {41, 40};
  state.session_view = false;
  // With no view passed, the request must have an empty view and match_ready false, whatever match
  // ids the state holds.
  const PaintRequest request = overlay_paint_request(state, {1280, 720, 1.5}, std::nullopt, 0s);
  EXPECT_EQ(request.width, 1280U);
  EXPECT_EQ(request.height, 720U);
  EXPECT_EQ(request.scale, 1.5);
  EXPECT_TRUE(request.expanded);
  EXPECT_EQ(request.details_key, "search:7");
  EXPECT_EQ(request.expanded_card_key, "r1");
  EXPECT_EQ(request.context.tracked_match_id, 42U);
  EXPECT_EQ(request.context.session_match_ids, (std::vector<std::uint64_t>{41, 40}));
  EXPECT_FALSE(request.context.session_view);
  EXPECT_FALSE(request.view.has_value());
  EXPECT_FALSE(request.context.match_ready);
}

TEST(OverlayPaintRequest, CountsWholeMinutesOpen) {
  // Part minutes are dropped: 59 s gives 0, 60 s gives 1 and 119'999 ms is still 1. A negative
  // time must give 0, as the unsigned count cannot go below it.
  const std::pair<std::chrono::steady_clock::duration, std::uint64_t> cases[] = {
      {0s, 0}, {59s, 0}, {60s, 1}, {119'999ms, 1}, {3600s, 60}, {-5s, 0}};
  for (const auto& [open_for, minutes] : cases) {
    EXPECT_EQ(overlay_paint_request({}, {10, 10, 1}, std::nullopt, open_for).context.minutes_open,
              minutes)
        << std::chrono::duration_cast<std::chrono::milliseconds>(open_for).count() << " ms";
  }
}

TEST(OverlayPaintRequest, TheMatchIsReadyOnlyWhenTheStatesLifecycleSaysSo) {
  NativeOverlayState state = testing::plain_match_state();
  for (const auto lifecycle :
       {NativeOverlayLifecycleState::kReady, NativeOverlayLifecycleState::kNoMatch}) {
    state.lifecycle.state = lifecycle;
    // The view is built again on each pass, after the lifecycle is set, so it reflects that pass's
    // state.
    const PaintRequest request =
        overlay_paint_request({}, {10, 10, 1}, build_overlay_view(&state), 0s);
    EXPECT_EQ(request.context.match_ready, lifecycle == NativeOverlayLifecycleState::kReady);
    // A view is present for kNoMatch too, so having a view is not enough to make the match ready.
    EXPECT_TRUE(request.view.has_value());
  }
}

}  // namespace
}  // namespace orlu::native_overlay
