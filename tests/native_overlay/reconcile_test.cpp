/*
 * Exercises reconcile_overlay_state, which brings a lasting OverlayViewState in line with each
 * state from the page, or with having none. The result depends on what earlier calls left in the
 * view, so a test carries one view through several calls and their order matters. The usual path
 * is a first call that tracks the match, then a change to the view or the state, then another call
 * whose effect is checked. The returned outcome says whether to take the keyboard, and it is cast
 * to void where only the view matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "native_overlay/controller/reconcile.h"
#include "overlay_states.h"

namespace orlu::native_overlay {
namespace {

using namespace testing;

// The overlay expanded, where its text fields are drawn.
OverlayViewState expanded_view() {
  OverlayViewState view;
  view.expanded = true;
  return view;
}

NativeOverlayState match_state(std::uint64_t match_id, NativeOverlayLifecycleState lifecycle) {
  NativeOverlayState state = plain_match_state();
  // Written through without a check, so plain_match_state() has to supply a match context.
  state.match_context->match_id = match_id;
  state.lifecycle.state = lifecycle;
  return state;
}

NativeOverlayState no_match_state() {
  NativeOverlayState state = read_state(idle_state());
  // The tests for a lost or absent match would prove nothing if this fixture had a context.
  EXPECT_FALSE(state.match_context);
  return state;
}

constexpr auto kReady = NativeOverlayLifecycleState::kReady;
constexpr auto kWaiting = NativeOverlayLifecycleState::kWaitingIdentity;

TEST(Reconcile, FirstContextTracksTheMatchOnTheSessionView) {
  OverlayViewState view = expanded_view();
  // The view starts with the opposite of what is expected below, so the checks show that the call
  // itself changed it.
  view.session_view = false;
  view.details_key = "dire-1";
  view.expanded_card_key = "dire-1";
  const NativeOverlayState state = match_state(42, kReady);
  (void)reconcile_overlay_state(view, &state);
  EXPECT_EQ(view.tracked_match_id, 42u);
  EXPECT_TRUE(view.session_view);
  // The state is ready already, yet the first call only arms the switch: match 42 is pending and
  // the session view stays until a later call.
  EXPECT_TRUE(view.pending_switch);
  EXPECT_EQ(view.pending_match_id, 42u);
  EXPECT_FALSE(view.details_key) << "a first reported match closes the details";
  EXPECT_FALSE(view.expanded_card_key);
  // The list holds matches that were left, and none has been left yet; the current one is only in
  // tracked_match_id.
  EXPECT_TRUE(view.session_match_ids.empty());
}

TEST(Reconcile, OneAutomaticSwitchWhenTheMatchIsReady) {
  OverlayViewState view = expanded_view();
  const NativeOverlayState waiting = match_state(42, kWaiting);
  const NativeOverlayState ready = match_state(42, kReady);
  (void)reconcile_overlay_state(view, &waiting);
  (void)reconcile_overlay_state(view, &waiting);
  // The second waiting state matters: it shows that the armed switch waits for kReady and does not
  // simply fire on the next call.
  EXPECT_TRUE(view.session_view) << "not ready yet";
  (void)reconcile_overlay_state(view, &ready);
  EXPECT_FALSE(view.session_view) << "the switch to the current match";
  // Once used, the switch is no longer armed, so the ready states that follow cannot pull the user
  // away from the session view.
  EXPECT_FALSE(view.pending_switch);
  // The user goes back to the session view: later states of the same match leave it there.
  view.session_view = true;
  (void)reconcile_overlay_state(view, &ready);
  (void)reconcile_overlay_state(view, &ready);
  EXPECT_TRUE(view.session_view);
}

TEST(Reconcile, SessionListKeepsFiveEarlierMatchesNewestFirst) {
  OverlayViewState view = expanded_view();
  for (const std::uint64_t match : {1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
    const NativeOverlayState state = match_state(match, kReady);
    (void)reconcile_overlay_state(view, &state);
  }
  // Six matches were left, 1 to 6, and the list holds five, so the oldest, 1, has dropped out.
  // Match 7 is still being tracked and is not listed.
  EXPECT_EQ(view.session_match_ids, (std::vector<std::uint64_t>{6, 5, 4, 3, 2}));
  EXPECT_EQ(view.tracked_match_id, 7u);

  // A match seen again and left again moves to the front, without a duplicate.
  OverlayViewState again = expanded_view();
  for (const std::uint64_t match : {10u, 11u, 10u, 12u}) {
    const NativeOverlayState state = match_state(match, kReady);
    (void)reconcile_overlay_state(again, &state);
  }
  // Leaving 10 lists it, leaving 11 puts 11 ahead of it, and leaving 10 again for 12 moves 10 to
  // the front, which gives 10, 11.
  EXPECT_EQ(again.session_match_ids, (std::vector<std::uint64_t>{10, 11}));
}

TEST(Reconcile, ContextGoneClosesDetailsAndCard) {
  OverlayViewState view = expanded_view();
  const NativeOverlayState ready = match_state(42, kReady);
  (void)reconcile_overlay_state(view, &ready);
  (void)reconcile_overlay_state(view, &ready);
  // Set only after the match is tracked, because the first call with a new match closes both keys.
  view.details_key = "dire-1";
  view.expanded_card_key = "dire-2";
  (void)reconcile_overlay_state(view, &ready);
  EXPECT_EQ(view.details_key, "dire-1") << "same match, row present";
  EXPECT_EQ(view.expanded_card_key, "dire-2");

  const NativeOverlayState gone = no_match_state();
  (void)reconcile_overlay_state(view, &gone);
  EXPECT_FALSE(view.tracked_match_id);
  // A match is listed when its context goes away, even if no other match follows it.
  EXPECT_EQ(view.session_match_ids, (std::vector<std::uint64_t>{42}));
  EXPECT_TRUE(view.session_view);
  EXPECT_FALSE(view.details_key);
  EXPECT_FALSE(view.expanded_card_key);
}

TEST(Reconcile, KeysThatNameNothingAreDropped) {
  OverlayViewState view = expanded_view();
  NativeOverlayState state = match_state(42, kReady);
  state.search = full_native_state().search;
  (void)reconcile_overlay_state(view, &state);

  // A search result's details live while the result does.
  view.details_key = "search:dota:100000007";
  view.expanded_card_key = "dire-4";
  (void)reconcile_overlay_state(view, &state);
  EXPECT_EQ(view.details_key, "search:dota:100000007");
  // These are the two things the keys name: the result with that key is the first one, and dire-4
  // is the last dire row. The match stays 42, so their absence alone drops the keys.
  state.search.results.erase(state.search.results.begin());
  state.dire.pop_back();
  (void)reconcile_overlay_state(view, &state);
  EXPECT_FALSE(view.details_key);
  EXPECT_FALSE(view.expanded_card_key) << "its row is gone";

  // Without a match a search result's details are kept while nothing is tracked.
  OverlayViewState idle = expanded_view();
  NativeOverlayState none = no_match_state();
  none.search = full_native_state().search;
  (void)reconcile_overlay_state(idle, &none);
  // Set after a call without a match, so the next call goes from nothing tracked to nothing
  // tracked and sees no match change.
  idle.details_key = "search:dota:100000007";
  (void)reconcile_overlay_state(idle, &none);
  EXPECT_EQ(idle.details_key, "search:dota:100000007");

  // A match change closes them, present or not.
  const NativeOverlayState other = match_state(43, kReady);
  OverlayViewState tracked = expanded_view();
  (void)reconcile_overlay_state(tracked, &state);
  // Both states have a dire-1 row, so only the change from 42 to 43 can close these details.
  tracked.details_key = "dire-1";
  (void)reconcile_overlay_state(tracked, &other);
  EXPECT_FALSE(tracked.details_key);
}

TEST(Reconcile, NoStateClearsEverythingThatNeedsOne) {
  OverlayViewState view = expanded_view();
  const NativeOverlayState ready = match_state(42, kReady);
  (void)reconcile_overlay_state(view, &ready);
  view.details_key = "dire-1";
  view.expanded_card_key = "dire-1";
  // The last value marks an edit the page has not confirmed yet. Such an edit outlasts an older
  // state, but not the absence of any state.
  view.text_input = TextInput{TextField::kNote, "dire-1", true};
  const ReconcileOutcome outcome = reconcile_overlay_state(view, nullptr);
  EXPECT_FALSE(view.tracked_match_id);
  EXPECT_FALSE(view.details_key || view.expanded_card_key);
  EXPECT_FALSE(view.text_input) << "no field is shown without a state";
  EXPECT_FALSE(outcome.take_keyboard);
}

TEST(Reconcile, ClosedSearchEndsItsInput) {
  OverlayViewState view = expanded_view();
  NativeOverlayState state = match_state(42, kReady);
  state.search.status = NativeRegistrySearchStatus::kEditing;
  (void)reconcile_overlay_state(view, &state);
  view.text_input = TextInput{TextField::kSearch};  // the user clicked the search field
  // An outcome equal to a default one asks for nothing: the click has already dealt with the
  // keyboard, and reconciling only decides whether the input may stay.
  EXPECT_EQ(reconcile_overlay_state(view, &state), ReconcileOutcome{});
  EXPECT_TRUE(view.text_input);
  // Nothing else changes between the two calls, so closing the search is what ends the input.
  state.search.status = NativeRegistrySearchStatus::kClosed;
  EXPECT_EQ(reconcile_overlay_state(view, &state), ReconcileOutcome{});
  EXPECT_FALSE(view.text_input);
}

// An input ends once the state and the open details no longer show its field as taking
// characters; while they do, it holds on.
TEST(Reconcile, AnInputEndsWhenItsFieldIsNoLongerShown) {
  using Change = void (*)(NativeOverlayState&, OverlayViewState&);
  // The lambdas capture nothing, so they convert to the plain function pointer Change and get the
  // state and view of their own case as arguments.
  const struct {
    std::string name;
    TextInput input;
    Change change;
    // Whether the input is still there after the change has been reconciled.
    bool holds;
  } cases[] = {
      {"search, results shown",
       {TextField::kSearch},
       [](NativeOverlayState& s, OverlayViewState&) { s.search = full_native_state().search; },
       true},
      {"search, a result's details opened over it",
       {TextField::kSearch},
       [](NativeOverlayState& s, OverlayViewState& v) {
         s.search = full_native_state().search;
         // The search itself is still open here; the input ends because the result's details cover
         // its field. A row's details, as in the next case, leave the field in view.
         v.details_key = "search:dota:100000007";
       },
       false},
      {"search, a row's details opened beside it",
       {TextField::kSearch},
       [](NativeOverlayState& s, OverlayViewState& v) {
         s.search = full_native_state().search;
         v.details_key = "dire-1";
       },
       true},
      {"feedback being written",
       {TextField::kFeedback},
       [](NativeOverlayState& s, OverlayViewState&) {
         s.footer.popover = NativeFooterPopover::kFeedback;
         s.footer.feedback_status = NativeFeedbackStatus::kEditing;
       },
       true},
      {"feedback refused as too short",
       {TextField::kFeedback},
       [](NativeOverlayState& s, OverlayViewState&) {
         s.footer.popover = NativeFooterPopover::kFeedback;
         // A refused text can still be corrected, so its field keeps taking characters; the same
         // holds for the complaint in its error state below.
         s.footer.feedback_status = NativeFeedbackStatus::kValidationError;
       },
       true},
      {"feedback being sent",
       {TextField::kFeedback},
       [](NativeOverlayState& s, OverlayViewState&) {
         s.footer.popover = NativeFooterPopover::kFeedback;
         s.footer.feedback_status = NativeFeedbackStatus::kSubmitting;
       },
       false},
      {"feedback sent",
       {TextField::kFeedback},
       [](NativeOverlayState& s, OverlayViewState&) {
         s.footer.popover = NativeFooterPopover::kFeedback;
         s.footer.feedback_status = NativeFeedbackStatus::kSuccess;
       },
       false},
      {"feedback, the changelog shown instead",
       {TextField::kFeedback},
       [](NativeOverlayState& s, OverlayViewState&) {
         s.footer.popover = NativeFooterPopover::kChangelog;
       },
       false},
      {"complaint refused",
       {TextField::kComplaint, "description"},
       [](NativeOverlayState& s, OverlayViewState&) {
         s.complaint = full_native_state().complaint;
         s.complaint.status = NativeComplaintStatus::kError;
       },
       true},
      {"complaint being sent",
       {TextField::kComplaint, "description"},
       [](NativeOverlayState& s, OverlayViewState&) {
         s.complaint = full_native_state().complaint;
         s.complaint.status = NativeComplaintStatus::kSubmitting;
       },
       false},
      {"console path, the settings show the hotkey capture instead",
       {TextField::kConsolePath},
       [](NativeOverlayState& s, OverlayViewState& v) {
         s.settings = full_native_state().settings;
         s.settings.hotkey_capture = true;
         // The view already records the capture as begun, so this call must not ask for the
         // keyboard, as it would for a capture it sees for the first time.
         v.settings_text_mode = TextField::kHotkeyCapture;
       },
       false},
      {"note of other details",
       {TextField::kNote, "dire-1"},
       [](NativeOverlayState& s, OverlayViewState& v) {
         // The page does report the edit on dire-1, but the open details are those of dire-2, so
         // that note has no field on screen.
         s.dire[1].note_editing = true;
         v.details_key = "dire-2";
       },
       false},
  };
  for (const auto& c : cases) {
    OverlayViewState view = expanded_view();
    // Each case gets a fresh view and state. The call below tracks the match first, so the call
    // under test sees no match change that could end the input by itself.
    NativeOverlayState state = match_state(42, kReady);
    (void)reconcile_overlay_state(view, &state);
    view.text_input = c.input;
    c.change(state, view);
    const ReconcileOutcome outcome = reconcile_overlay_state(view, &state);
    EXPECT_EQ(view.text_input.has_value(), c.holds) << c.name;
    // Holding or ending an input never asks for the keyboard in these cases; only a newly begun
    // capture does, as the next test shows.
    EXPECT_FALSE(outcome.take_keyboard) << c.name;
  }
}

TEST(Reconcile, HotkeyCaptureTakesTheKeyboardWhenThePageBeginsIt) {
  OverlayViewState view = expanded_view();
  NativeOverlayState state = match_state(42, kReady);
  state.settings.status = NativeSettingsStatus::kOpen;
  (void)reconcile_overlay_state(view, &state);
  state.settings.hotkey_capture = true;
  EXPECT_TRUE(reconcile_overlay_state(view, &state).take_keyboard);
  // Here the reconcile creates the input itself, unlike the search and complaint fields, whose
  // input is already set when it is called.
  EXPECT_EQ(view.text_input, TextInput{TextField::kHotkeyCapture});
  // The flag is still true in this state. Only its change from false to true asks for the
  // keyboard, so repeated states do not take it again.
  EXPECT_FALSE(reconcile_overlay_state(view, &state).take_keyboard) << "begun once";
  EXPECT_TRUE(view.text_input);
  state.settings.hotkey_capture = false;
  EXPECT_FALSE(reconcile_overlay_state(view, &state).take_keyboard);
  EXPECT_FALSE(view.text_input);

  // Ended here (Escape, collapsing): the states sent before the page took that in do not begin
  // it again; the page's next capture does.
  state.settings.console_path_editing = true;
  EXPECT_TRUE(reconcile_overlay_state(view, &state).take_keyboard);
  EXPECT_EQ(view.text_input, TextInput{TextField::kConsolePath});
  // Stands for an end on this side while the page still reports the edit as running.
  view.text_input.reset();
  EXPECT_FALSE(reconcile_overlay_state(view, &state).take_keyboard);
  EXPECT_FALSE(view.text_input);
  // The flag has to be seen as false once before a later true counts as a new capture.
  state.settings.console_path_editing = false;
  (void)reconcile_overlay_state(view, &state);
  state.settings.console_path_editing = true;
  EXPECT_TRUE(reconcile_overlay_state(view, &state).take_keyboard);
  EXPECT_EQ(view.text_input, TextInput{TextField::kConsolePath});
}

TEST(Reconcile, ComplaintFieldLivesWithTheOpenComplaint) {
  OverlayViewState view = expanded_view();
  NativeOverlayState state = match_state(42, kReady);
  state.complaint = full_native_state().complaint;
  (void)reconcile_overlay_state(view, &state);
  // The second value names the field within the complaint form.
  view.text_input = TextInput{TextField::kComplaint, "description"};
  // The click took the keyboard; the reconcile leaves it there.
  EXPECT_EQ(reconcile_overlay_state(view, &state), ReconcileOutcome{});
  EXPECT_EQ(view.text_input, (TextInput{TextField::kComplaint, "description"}));
  // The match and the view are left alone, so the closed complaint is the only reason for the
  // input to end.
  state.complaint.status = NativeComplaintStatus::kClosed;
  state.complaint.target.reset();
  EXPECT_EQ(reconcile_overlay_state(view, &state), ReconcileOutcome{});
  EXPECT_FALSE(view.text_input);
}

TEST(Reconcile, NoteEditLastsWhileTheStateReportsIt) {
  OverlayViewState view = expanded_view();
  NativeOverlayState state = match_state(42, kReady);
  state.search = full_native_state().search;
  // The first result is the one whose key is opened below, so the flag belongs to the note being
  // edited.
  state.search.results[0].note_editing = true;
  (void)reconcile_overlay_state(view, &state);
  view.details_key = "search:dota:100000007";
  // The third value is left at its default, so this edit does not count as awaited and lives only
  // as long as the page's flag.
  view.text_input = TextInput{TextField::kNote, "search:dota:100000007"};
  (void)reconcile_overlay_state(view, &state);
  EXPECT_TRUE(view.text_input) << "the search result's note is being edited";

  // The page finishes the edit: the note input ends.
  state.search.results[0].note_editing = false;
  (void)reconcile_overlay_state(view, &state);
  EXPECT_FALSE(view.text_input);

  // A row's note: the first row with the key, radiant before dire (drawn once the search, which
  // a row's details would show alone, is closed).
  state.search.status = NativeRegistrySearchStatus::kClosed;
  view.details_key = "radiant-2";
  view.text_input = TextInput{TextField::kNote, "radiant-2"};
  // Index 2 is the row with the key radiant-2. Without this flag the input would end, as it did
  // for the search result above.
  state.radiant[2].note_editing = true;
  (void)reconcile_overlay_state(view, &state);
  EXPECT_TRUE(view.text_input);
}

TEST(Reconcile, ANoteEditBegunHereOutlastsTheStatesSentBeforeThePageTookItIn) {
  OverlayViewState view = expanded_view();
  NativeOverlayState state = match_state(42, kReady);
  (void)reconcile_overlay_state(view, &state);
  view.details_key = "radiant-2";
  // The click on the note, as the input logic records it.
  view.text_input = TextInput{TextField::kNote, "radiant-2", true};

  // A state the page sent before it took the edit in: the edit stays.
  (void)reconcile_overlay_state(view, &state);
  EXPECT_TRUE(view.text_input);

  // The page shows the edit, then ends it.
  state.radiant[2].note_editing = true;
  (void)reconcile_overlay_state(view, &state);
  // Seeing the page's flag turns the awaited edit into a confirmed one: the last value goes from
  // true to false.
  EXPECT_EQ(view.text_input, (TextInput{TextField::kNote, "radiant-2", false}));
  // The same false flag that the awaited edit survived above now ends it, because the page had
  // taken the edit in.
  state.radiant[2].note_editing = false;
  (void)reconcile_overlay_state(view, &state);
  EXPECT_FALSE(view.text_input);

  // Leaving the details ends an awaited edit as well.
  view.text_input = TextInput{TextField::kNote, "radiant-2", true};
  // Closing the details removes the note's field, and waiting for the page does not keep an input
  // alive without one.
  view.details_key.reset();
  (void)reconcile_overlay_state(view, &state);
  EXPECT_FALSE(view.text_input);
}

}  // namespace
}  // namespace orlu::native_overlay
