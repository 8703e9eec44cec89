#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "native_overlay/controller/reconcile.h"
#include "overlay_states.h"

namespace orlu::native_overlay {
namespace {

using namespace testing;
using Foreground = ReconcileOutcome::Foreground;

NativeOverlayState match_state(std::uint64_t match_id, NativeOverlayLifecycleState lifecycle) {
  NativeOverlayState state = plain_match_state();
  state.match_context->match_id = match_id;
  state.lifecycle.state = lifecycle;
  return state;
}

NativeOverlayState no_match_state() {
  NativeOverlayState state = read_state(idle_state());
  EXPECT_FALSE(state.match_context);
  return state;
}

constexpr auto kReady = NativeOverlayLifecycleState::kReady;
constexpr auto kWaiting = NativeOverlayLifecycleState::kWaitingIdentity;

TEST(Reconcile, FirstContextTracksTheMatchOnTheSessionView) {
  OverlayViewState view;
  view.session_view = false;
  view.details_key = "dire-1";
  view.expanded_card_key = "dire-1";
  const NativeOverlayState state = match_state(42, kReady);
  (void)reconcile_overlay_state(view, &state);
  EXPECT_EQ(view.tracked_match_id, 42u);
  EXPECT_TRUE(view.session_view);
  EXPECT_TRUE(view.pending_switch);
  EXPECT_EQ(view.pending_match_id, 42u);
  EXPECT_FALSE(view.details_key) << "a first reported match closes the details";
  EXPECT_FALSE(view.expanded_card_key);
  EXPECT_TRUE(view.session_match_ids.empty());
}

TEST(Reconcile, OneAutomaticSwitchWhenTheMatchIsReady) {
  OverlayViewState view;
  const NativeOverlayState waiting = match_state(42, kWaiting);
  const NativeOverlayState ready = match_state(42, kReady);
  (void)reconcile_overlay_state(view, &waiting);
  (void)reconcile_overlay_state(view, &waiting);
  EXPECT_TRUE(view.session_view) << "not ready yet";
  (void)reconcile_overlay_state(view, &ready);
  EXPECT_FALSE(view.session_view) << "the switch to the current match";
  EXPECT_FALSE(view.pending_switch);
  // The user goes back to the session view: later states of the same match leave it there.
  view.session_view = true;
  (void)reconcile_overlay_state(view, &ready);
  (void)reconcile_overlay_state(view, &ready);
  EXPECT_TRUE(view.session_view);
}

TEST(Reconcile, SessionListKeepsFiveEarlierMatchesNewestFirst) {
  OverlayViewState view;
  for (const std::uint64_t match : {1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
    const NativeOverlayState state = match_state(match, kReady);
    (void)reconcile_overlay_state(view, &state);
  }
  EXPECT_EQ(view.session_match_ids, (std::vector<std::uint64_t>{6, 5, 4, 3, 2}));
  EXPECT_EQ(view.tracked_match_id, 7u);

  // A match seen again and left again moves to the front, without a duplicate.
  OverlayViewState again;
  for (const std::uint64_t match : {10u, 11u, 10u, 12u}) {
    const NativeOverlayState state = match_state(match, kReady);
    (void)reconcile_overlay_state(again, &state);
  }
  EXPECT_EQ(again.session_match_ids, (std::vector<std::uint64_t>{10, 11}));
}

TEST(Reconcile, ContextGoneClosesDetailsAndCard) {
  OverlayViewState view;
  const NativeOverlayState ready = match_state(42, kReady);
  (void)reconcile_overlay_state(view, &ready);
  (void)reconcile_overlay_state(view, &ready);
  view.details_key = "dire-1";
  view.expanded_card_key = "dire-2";
  (void)reconcile_overlay_state(view, &ready);
  EXPECT_EQ(view.details_key, "dire-1") << "same match, row present";
  EXPECT_EQ(view.expanded_card_key, "dire-2");

  const NativeOverlayState gone = no_match_state();
  (void)reconcile_overlay_state(view, &gone);
  EXPECT_FALSE(view.tracked_match_id);
  EXPECT_EQ(view.session_match_ids, (std::vector<std::uint64_t>{42}));
  EXPECT_TRUE(view.session_view);
  EXPECT_FALSE(view.details_key);
  EXPECT_FALSE(view.expanded_card_key);
}

TEST(Reconcile, KeysThatNameNothingAreDropped) {
  OverlayViewState view;
  NativeOverlayState state = match_state(42, kReady);
  state.search = full_native_state().search;
  (void)reconcile_overlay_state(view, &state);

  // A search result's details live while the result does.
  view.details_key = "search:dota:100000007";
  view.expanded_card_key = "dire-4";
  (void)reconcile_overlay_state(view, &state);
  EXPECT_EQ(view.details_key, "search:dota:100000007");
  state.search.results.erase(state.search.results.begin());
  state.dire.pop_back();
  (void)reconcile_overlay_state(view, &state);
  EXPECT_FALSE(view.details_key);
  EXPECT_FALSE(view.expanded_card_key) << "its row is gone";

  // Without a match a search result's details are kept while nothing is tracked.
  OverlayViewState idle;
  NativeOverlayState none = no_match_state();
  none.search = full_native_state().search;
  (void)reconcile_overlay_state(idle, &none);
  idle.details_key = "search:dota:100000007";
  (void)reconcile_overlay_state(idle, &none);
  EXPECT_EQ(idle.details_key, "search:dota:100000007");

  // A match change closes them, present or not.
  const NativeOverlayState other = match_state(43, kReady);
  OverlayViewState tracked;
  (void)reconcile_overlay_state(tracked, &state);
  tracked.details_key = "dire-1";
  (void)reconcile_overlay_state(tracked, &other);
  EXPECT_FALSE(tracked.details_key);
}

TEST(Reconcile, NoStateClearsEverythingThatNeedsOne) {
  OverlayViewState view;
  const NativeOverlayState ready = match_state(42, kReady);
  (void)reconcile_overlay_state(view, &ready);
  view.details_key = "dire-1";
  view.expanded_card_key = "dire-1";
  view.focused_complaint_field = "description";
  view.search_focused = view.feedback_focused = view.own_complaints_open = true;
  view.note_input_active = true;
  const ReconcileOutcome outcome = reconcile_overlay_state(view, nullptr);
  EXPECT_FALSE(view.tracked_match_id);
  EXPECT_FALSE(view.details_key || view.expanded_card_key || view.focused_complaint_field);
  EXPECT_FALSE(view.search_focused || view.feedback_focused || view.own_complaints_open);
  EXPECT_FALSE(view.note_input_active);
  EXPECT_TRUE(outcome.activatable) << "one reconcile later when a note was being edited";
  EXPECT_FALSE(reconcile_overlay_state(view, nullptr).activatable);
}

TEST(Reconcile, ClosedSearchReturnsTheKeyboardToTheGame) {
  OverlayViewState view;
  NativeOverlayState state = match_state(42, kReady);
  state.search.status = NativeRegistrySearchStatus::kEditing;
  (void)reconcile_overlay_state(view, &state);
  view.search_focused = true;  // the user clicked the search field
  EXPECT_EQ(reconcile_overlay_state(view, &state),
            (ReconcileOutcome{Foreground::kUnchanged, true}));
  state.search.status = NativeRegistrySearchStatus::kClosed;
  EXPECT_EQ(reconcile_overlay_state(view, &state), (ReconcileOutcome{Foreground::kGame, false}));
  EXPECT_FALSE(view.search_focused);
}

TEST(Reconcile, HotkeyCaptureBringsTheOverlayForward) {
  OverlayViewState view;
  NativeOverlayState state = match_state(42, kReady);
  state.settings.status = NativeSettingsStatus::kOpen;
  (void)reconcile_overlay_state(view, &state);
  state.settings.hotkey_capture = true;
  EXPECT_EQ(reconcile_overlay_state(view, &state), (ReconcileOutcome{Foreground::kOverlay, true}));
  EXPECT_TRUE(view.hotkey_capture_active);
  EXPECT_TRUE(view.settings_input_active);
  EXPECT_EQ(reconcile_overlay_state(view, &state),
            (ReconcileOutcome{Foreground::kUnchanged, true}));
  state.settings.hotkey_capture = false;
  EXPECT_EQ(reconcile_overlay_state(view, &state), (ReconcileOutcome{Foreground::kGame, false}));
  EXPECT_FALSE(view.hotkey_capture_active);
}

TEST(Reconcile, ComplaintFieldLivesWithTheOpenComplaint) {
  OverlayViewState view;
  NativeOverlayState state = match_state(42, kReady);
  state.complaint = full_native_state().complaint;
  (void)reconcile_overlay_state(view, &state);
  view.focused_complaint_field = "description";
  // The click took the keyboard; the reconcile that first sees the input keeps it there.
  EXPECT_EQ(reconcile_overlay_state(view, &state), (ReconcileOutcome{Foreground::kOverlay, true}));
  EXPECT_TRUE(view.complaint_input_active);
  EXPECT_EQ(reconcile_overlay_state(view, &state),
            (ReconcileOutcome{Foreground::kUnchanged, true}));
  state.complaint.status = NativeComplaintStatus::kClosed;
  state.complaint.target.reset();
  EXPECT_EQ(reconcile_overlay_state(view, &state), (ReconcileOutcome{Foreground::kGame, false}));
  EXPECT_FALSE(view.focused_complaint_field);
  EXPECT_FALSE(view.complaint_input_active);
}

TEST(Reconcile, NoteEditLastsWhileTheStateReportsIt) {
  OverlayViewState view;
  NativeOverlayState state = match_state(42, kReady);
  state.search = full_native_state().search;
  state.search.results[0].note_editing = true;
  (void)reconcile_overlay_state(view, &state);
  view.details_key = "search:dota:100000007";
  view.note_input_active = true;
  EXPECT_EQ(reconcile_overlay_state(view, &state),
            (ReconcileOutcome{Foreground::kUnchanged, true}));
  EXPECT_TRUE(view.note_input_active) << "the search result's note is being edited";

  // The page finishes the edit: the note input ends and the keyboard goes back to the game.
  state.search.results[0].note_editing = false;
  EXPECT_EQ(reconcile_overlay_state(view, &state), (ReconcileOutcome{Foreground::kGame, true}));
  EXPECT_FALSE(view.note_input_active);
  EXPECT_EQ(reconcile_overlay_state(view, &state),
            (ReconcileOutcome{Foreground::kUnchanged, false}));

  // A row's note: the first row with the key, radiant before dire.
  view.details_key = "radiant-2";
  view.note_input_active = true;
  state.radiant[2].note_editing = true;
  (void)reconcile_overlay_state(view, &state);
  EXPECT_TRUE(view.note_input_active);
}

TEST(Reconcile, ANoteEditBegunHereOutlastsTheStatesSentBeforeThePageTookItIn) {
  OverlayViewState view;
  NativeOverlayState state = match_state(42, kReady);
  (void)reconcile_overlay_state(view, &state);
  view.details_key = "radiant-2";
  view.note_input_active = true;  // the click on the note, as the input logic records it
  view.note_edit_pending = true;

  // A state the page sent before it took the edit in: the edit and the keyboard stay.
  EXPECT_EQ(reconcile_overlay_state(view, &state),
            (ReconcileOutcome{Foreground::kUnchanged, true}));
  EXPECT_TRUE(view.note_input_active);

  // The page shows the edit, then ends it: the keyboard goes back to the game.
  state.radiant[2].note_editing = true;
  (void)reconcile_overlay_state(view, &state);
  EXPECT_FALSE(view.note_edit_pending);
  state.radiant[2].note_editing = false;
  EXPECT_EQ(reconcile_overlay_state(view, &state), (ReconcileOutcome{Foreground::kGame, true}));
  EXPECT_FALSE(view.note_input_active);

  // Leaving the details ends a pending edit as well.
  view.note_input_active = view.note_edit_pending = true;
  view.details_key.reset();
  EXPECT_EQ(reconcile_overlay_state(view, &state), (ReconcileOutcome{Foreground::kGame, true}));
  EXPECT_FALSE(view.note_input_active || view.note_edit_pending);
}

}  // namespace
}  // namespace orlu::native_overlay
