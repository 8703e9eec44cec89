/*
 * Drives the overlay window's logic with a controller and a state store, while doubles record what
 * the logic asks of the window and which actions it sends to the page. Posted messages are not
 * delivered by themselves: a test changes the controller's flag or the stored state, then calls
 * on_toggle or on_state_changed itself. The usual order is to store a state, expand, take in the
 * state twice so that the ready match is shown, then click or type. A page's reply is played by
 * storing the state again under a higher revision. Most of the tables check one rule: the window
 * is focused and activatable only while a text input holds the keyboard.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "native_overlay/controller/overlay_window_logic.h"
#include "native_overlay/controller_test_access.h"
#include "overlay_states.h"
#include "overlay_test_doubles.h"

namespace orlu::native_overlay {
namespace {

using namespace testing;
using Calls = std::vector<std::string>;

// Stands in for the window's message queue. It reports each post as delivered but runs nothing, so
// the logic sees a toggle only when the test calls on_toggle. Toggle posts are counted, so a test
// can tell one flip from two; state posts are not.
class Posts final : public OverlayWindowMessages {
 public:
  bool post_toggle(WindowHandle) override {
    ++toggles;
    return true;
  }
  bool post_state_changed(WindowHandle) override { return true; }
  int toggles = 0;
};

// A started controller with its window up, a store holding one state, and the window's logic.
struct World {
  // The members below are already built when this body runs, so the logic is constructed over an
  // empty store and meets the state only when a later call looks at the store. Changes to a state
  // must therefore be made before it is passed in, or be offered again under a higher revision.
  explicit World(NativeOverlayState state = plain_match_state()) {
    (void)store->offer(std::move(state));
    // Gives the controller a window without creating one; its toggle posts then land in `posts`,
    // where they are counted.
    NativeOverlayControllerTestAccess::stand_in_window(*controller, 0x51, posts);
    // From here on the actions the logic sends towards the page end up in `sink`, in the order
    // they were sent.
    controller->attach_app_handle(sink);
  }
  std::shared_ptr<NativeOverlayStore> store = std::make_shared<NativeOverlayStore>();
  std::shared_ptr<NativeOverlayController> controller =
      std::make_shared<NativeOverlayController>(true);
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  std::shared_ptr<Posts> posts = std::make_shared<Posts>();
  FakeOverlayWindow window;
  // Declared last on purpose: members are built in declaration order, and this one needs the
  // controller, the store and the window. It is also destroyed first, so the window it works on
  // outlives it.
  OverlayWindowLogic logic{NativeOverlayControllerTestAccess::thread_side(controller), store,
                           window};
};

// Width and height in pixels, then pixels per DIP. At a scale of 1 pixels and DIP are the same
// numbers, which the tests below use to pass layout coordinates straight to on_click.
constexpr ClientPixels kFullHd{1920, 1080, 1};
constexpr ClientPixels kFullHdAt144{1920, 1080, 1.5};
// 1920 x 1080 DIP at 144 DPI: room enough for the whole layout, so one DIP is 1.5 pixels.
constexpr ClientPixels kRoomyAt144{2880, 1620, 1.5};

TEST(OverlayWindowLogic, ClicksOnTheToggleSquareFlipTheController) {
  World world;
  // The square starts at 200, 10 in DIP. At 1.5 pixels per DIP that is pixel 300, 15, so this is
  // its very first pixel; 298 / 1.5 = 198.7 in the next check falls just left of it.
  EXPECT_TRUE(world.logic.hit(kRoomyAt144, 300, 15));
  EXPECT_FALSE(world.logic.hit(kRoomyAt144, 298, 15));
  // 1280 x 720 DIP lack the layout's 878 DIP of height: it is drawn at 1080 / 878 pixels per DIP.
  EXPECT_TRUE(world.logic.hit(kFullHdAt144, 247, 13));
  // At 1080 / 878 = 1.23 pixels per DIP the square's left edge lies at 200 * 1.23 = 246.0 pixels.
  // Pixel 247 maps back to 200.8 DIP and hits, 245 maps to 199.2 and misses. With the plain scale
  // of 1.5 the edge would be at 300 and both would miss.
  EXPECT_FALSE(world.logic.hit(kFullHdAt144, 245, 13));
  // The same point is tried again at the end of the test, once expanded, so the two results differ
  // by mode and not by position.
  EXPECT_FALSE(world.logic.hit(kFullHd, 300, 280)) << "collapsed: the game gets the click";
  // A click on the square flips the controller's flag at once and posts one toggle message. The
  // window itself follows only when that message is handled, which the test does by hand below.
  world.logic.on_click(kRoomyAt144, 300, 15);
  EXPECT_TRUE(world.controller->expanded());
  EXPECT_EQ(world.posts->toggles, 1);
  world.logic.on_toggle();  // the posted message arrives
  EXPECT_TRUE(world.logic.view_state().expanded);
  // take() returns the calls recorded since the previous take() and empties the record, so each
  // expectation covers one step. The list is exact: an extra or missing call fails it too.
  EXPECT_EQ(world.window.take(), (Calls{"follow_game_window", "repaint"}));
  world.logic.on_state_changed();  // tracks the match, then switches to it once it is ready
  world.logic.on_state_changed();
  EXPECT_TRUE(world.logic.hit(kFullHd, 300, 280)) << "expanded: a player row";
  // Expanding is settled between the controller and the window; the page hears nothing of it.
  EXPECT_TRUE(world.sink->events().empty());
}

TEST(OverlayWindowLogic, CollapsingClosesEveryPanelOnThePage) {
  World world;
  // Sets the flag without posting a toggle, so the on_toggle after it is what brings the logic's
  // view state in line.
  NativeOverlayControllerTestAccess::set_expanded(*world.controller, true);
  world.logic.on_toggle();
  world.logic.on_state_changed();  // the match is tracked; the view switches once it is ready
  world.logic.on_state_changed();
  world.logic.on_click(kFullHd, 300, 280);  // radiant-0's details
  ASSERT_EQ(world.logic.view_state().details_key, "radiant-0");
  // Drops the calls made while expanding and opening the details, so that the check at the end
  // sees only those of the collapse.
  world.window.take();

  NativeOverlayControllerTestAccess::set_expanded(*world.controller, false);
  world.logic.on_toggle();
  // The sink has been recording since the start of the test, so this exact list also shows that
  // opening the details sent no action: that panel lives in the window's own view state. The close
  // actions go out whether or not the page has such a panel open; here none was.
  EXPECT_EQ(world.sink->actions(),
            (std::vector<std::string>{"cancel", "search_close", "settings_close",
                                      "my_complaints_close", "footer_close"}));
  EXPECT_FALSE(world.logic.view_state().details_key);
  EXPECT_EQ(world.window.take(), (Calls{"follow_game_window", "repaint"}));
}

TEST(OverlayWindowLogic, TextInputTakesAndReturnsTheKeyboard) {
  NativeOverlayState state = plain_match_state();
  // The page already has the search open for editing, yet this alone does not take the keyboard:
  // the window stays non-activating until the field is clicked.
  state.search.status = NativeRegistrySearchStatus::kEditing;
  World world(state);
  NativeOverlayControllerTestAccess::set_expanded(*world.controller, true);
  world.logic.on_toggle();
  world.logic.on_state_changed();
  world.window.take();
  EXPECT_FALSE(world.logic.activates_on_click());

  // The field's place is computed with the same layout functions instead of fixed numbers, so a
  // moved popover does not break the test. The last argument matches a search without results.
  const Rect query =
      search_controls(search_popover_rect(kFullHd.dips(), state.search.status, 0)).query;
  // The cast cuts off the fraction, which could leave the point just outside the field's edge;
  // adding 2 brings it back inside. A left edge of 100.7, for example, gives 100 + 2 = 102. No
  // scaling is needed, as the client has one pixel per DIP.
  world.logic.on_click(kFullHd, static_cast<std::int32_t>(query.left) + 2,
                       static_cast<std::int32_t>(query.top) + 2);
  // The window must accept activation before it is given the focus, so the order of the two calls
  // is part of what is checked. No repaint or tracking call belongs to this step.
  EXPECT_EQ(world.window.take(), (Calls{"activatable", "focus_overlay"}));
  EXPECT_TRUE(world.logic.activates_on_click());
  world.logic.on_char(u'Ж');
  // This character takes two UTF-16 code units. It has to arrive as one append with the complete
  // character, since two halves sent apart would not be valid text on the page's side.
  world.logic.on_char(U'😀');  // outside the Basic Multilingual Plane, one whole character
  EXPECT_TRUE(world.logic.on_key_down(OverlayKey::of(OverlayKey::Kind::kEnter), {}));
  // A plain letter is not consumed as a key press, because its text arrives through on_char. It
  // adds no action either, as the exact list below shows.
  EXPECT_FALSE(world.logic.on_key_down(OverlayKey::of(platform::KeyCode::KeyA), {}));
  EXPECT_EQ(world.sink->actions(),
            (std::vector<std::string>{"search_append", "search_append", "search_submit"}));
  // Each recorded event pairs with a JSON payload, in which typed text travels as UTF-8. The
  // lookup with at() throws if the key is absent instead of comparing against nothing.
  EXPECT_EQ(world.sink->events()[0].second.at("value"), "Ж");
  EXPECT_EQ(world.sink->events()[1].second.at("value"), "😀");

  // The page closes the search: the game gets the keyboard back.
  state.search.status = NativeRegistrySearchStatus::kClosed;
  // A changed state is offered under a higher revision than the stored one, so that the store
  // takes it as news.
  state.revision += 1;
  (void)world.store->offer(state);
  world.logic.on_state_changed();
  // Giving the keyboard back mirrors taking it: the focus leaves first, and only then does the
  // window stop being activatable, so it is activatable for the whole time it holds the focus.
  // Following the game and repainting come after both.
  EXPECT_EQ(world.window.take(),
            (Calls{"focus_game", "not_activatable", "follow_game_window", "repaint"}));
  EXPECT_FALSE(world.logic.text_input_active());
}

// The first pixel, on a 4-pixel grid, where a click of the current view hits `kind` (carrying
// `text`, when one is given).
std::optional<std::pair<std::int32_t, std::int32_t>> point_of(World& world, HitKind kind,
                                                              std::string_view text = {}) {
  // The view is built from the state stored right now, not from the one the World began with, so
  // the search also works after the page has answered.
  const NativeOverlayStore::Snapshot snapshot = world.store->snapshot();
  const std::optional<OverlayView> view = build_overlay_view(snapshot.get());
  // Combines the logic's own view state (expanded, open details and so on) with the stored state,
  // so the targets found are those of the view the window is in at this moment. A call made before
  // the logic has taken in a new state mixes the new state with the old view.
  const HitList hits =
      overlay_hit_list(layout_input(world.logic.view_state(), kFullHd.dips(), &*view));
  // Rows are scanned from the top, each from the left, so among several matches the highest one
  // wins, then the leftmost. A target at least 4 pixels wide and high inside the client always
  // contains a grid point.
  for (std::int32_t y = 0; y < kFullHd.height; y += 4) {
    for (std::int32_t x = 0; x < kFullHd.width; x += 4) {
      // Each point is resolved with hit_test instead of searching the list for the kind, so a
      // point counts only if a click there would reach the wanted target. Pixels are passed as DIP
      // unchanged, which holds only because kFullHd has a scale of 1.
      const auto target = hit_test(hits, {static_cast<double>(x), static_cast<double>(y)});
      // Without a text the first target of that kind is taken: kOpenDetails alone means the
      // topmost details target, while kOpenDetails with "radiant-2" means that row only.
      if (target && target->kind == kind && (text.empty() || target->text == text)) {
        return std::pair{x, y};
      }
    }
  }
  return std::nullopt;
}

// Returns nothing because the ASSERT macros need a void function. A failed assertion leaves only
// this helper: the click is skipped, the failure is recorded, and the calling test goes on.
void click_on(World& world, HitKind kind, std::string_view text = {}) {
  const auto point = point_of(world, kind, text);
  ASSERT_TRUE(point.has_value()) << hit_kind_name(kind) << " " << text;
  world.logic.on_click(kFullHd, point->first, point->second);
}

// However a text input ends (a click, a key, collapsing), the keyboard goes back to the game at
// once: before the page answers, and before the window follows the game again (which would hide
// an overlay left in front with nothing to type into).
TEST(OverlayWindowLogic, EveryEndedInputHandsTheKeyboardBackAtOnce) {
  using Setup = std::function<void(NativeOverlayState&)>;
  using Step = std::function<void(World&)>;
  // Escape must also be reported as consumed, otherwise the key would count as one the overlay did
  // not use.
  const Step escape = [](World& w) {
    EXPECT_TRUE(w.logic.on_key_down(OverlayKey::of(platform::KeyCode::Escape), {}));
  };
  const Step collapse = [](World& w) {
    NativeOverlayControllerTestAccess::set_expanded(*w.controller, false);
    w.logic.on_toggle();
  };
  // Makes a step out of a kind. The kind is captured by value, because the step is stored in the
  // table and runs long after this call has returned.
  const auto click = [](HitKind kind) { return [kind](World& w) { click_on(w, kind); }; };
  // Marks the note as being edited on the page's side only. The text input itself begins later,
  // when the field is clicked.
  const Setup note = [](NativeOverlayState& s) { s.radiant[0].note_editing = true; };
  const Setup search = [](NativeOverlayState& s) {
    s.search.status = NativeRegistrySearchStatus::kEditing;
  };
  const Setup feedback = [](NativeOverlayState& s) {
    s.footer.popover = NativeFooterPopover::kFeedback;
    s.footer.feedback_status = NativeFeedbackStatus::kIdle;
  };
  // Takes just the complaint from the fuller sample state, so the other panels stay as they are in
  // the plain match and cannot cover it.
  const Setup complaint = [](NativeOverlayState& s) {
    s.complaint = full_native_state().complaint;
  };
  // The field is drawn in the details, so these must be opened first. No row is named: the first
  // details target the scan meets has to be the radiant[0] row that the setup marks as edited.
  const Step note_field = [](World& w) {
    click_on(w, HitKind::kOpenDetails);
    click_on(w, HitKind::kNoteField);
  };
  // Each case names the state to start from, the step that begins the input and the step that ends
  // it. No page reply is played after the end step, which is what makes "at once" testable.
  const struct {
    std::string name;
    Setup setup;
    Step start;
    Step end;
  } cases[] = {
      {"note saved", note, note_field, click(HitKind::kNoteSave)},
      {"note deleted", note, note_field, click(HitKind::kNoteDelete)},
      {"note edit cancelled", note, note_field, click(HitKind::kNoteCancel)},
      {"details left", note, note_field, click(HitKind::kDetailsBack)},
      {"note left by Escape", note, note_field, escape},
      {"collapsed while editing a note", note, note_field, collapse},
      {"search left by Escape", search, click(HitKind::kSearchField), escape},
      {"search closed", search, click(HitKind::kSearchField), click(HitKind::kSearchClose)},
      {"search dismissed", search, click(HitKind::kSearchField), click(HitKind::kPanelDismiss)},
      {"collapsed while searching", search, click(HitKind::kSearchField), collapse},
      {"feedback left by Escape", feedback, click(HitKind::kFeedbackField), escape},
      {"collapsed while writing feedback", feedback, click(HitKind::kFeedbackField), collapse},
      {"complaint left by Escape", complaint, click(HitKind::kComplaintField), escape},
      {"complaint cancelled", complaint, click(HitKind::kComplaintField),
       click(HitKind::kComplaintCancel)},
  };
  // A new World for each case keeps the focus, the recorded calls and the revision of one case
  // from leaking into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NativeOverlayState state = plain_match_state();
    c.setup(state);
    World world(state);
    NativeOverlayControllerTestAccess::set_expanded(*world.controller, true);
    world.logic.on_toggle();
    world.logic.on_state_changed();  // the match is tracked, then shown once it is ready
    world.logic.on_state_changed();
    c.start(world);
    // Without an input that has really begun, the checks after the end step could pass without
    // proving anything. A failed ASSERT here leaves the whole test, so the remaining cases do not
    // run.
    ASSERT_TRUE(world.logic.text_input_active());
    const Calls taken = world.window.take();
    ASSERT_NE(std::find(taken.begin(), taken.end(), "focus_overlay"), taken.end());

    // Only the player's step runs between the two take() calls, so whatever is recorded now was
    // caused by it and not by an answer of the page.
    c.end(world);
    const Calls calls = world.window.take();
    const auto back = std::find(calls.begin(), calls.end(), "focus_game");
    // Compares positions, and a call that was not made counts as the end of the list. For
    // focus_game, not_activatable, follow_game_window, repaint this is 0 < 2. If the window is not
    // told to follow at all, focus_game still comes earlier and passes; if focus_game is missing,
    // its position is the list's size, which is less than nothing, and the check fails.
    EXPECT_LT(back - calls.begin(),
              std::find(calls.begin(), calls.end(), "follow_game_window") - calls.begin())
        << ::testing::PrintToString(calls);
    EXPECT_FALSE(world.window.activatable);
    EXPECT_FALSE(world.logic.text_input_active());
  }
}

// The page's answer: the stored state changed by `change`, stored above its revision and
// announced to the window. False when the store refuses it.
bool page_answers(World& world, const std::function<void(NativeOverlayState&)>& change) {
  // A copy, so the stored state is untouched until the offer. A change therefore only has to set
  // the fields the page would alter; the rest carries over.
  NativeOverlayState next = *world.store->snapshot();
  change(next);
  // Raised after the change has run, so the change itself need not care about revisions, and
  // several answers in a row each land above the one before.
  next.revision += 1;
  if (!world.store->offer(std::move(next)).ok()) {
    return false;
  }
  // Plays the arrival of the state message. A refused offer returns earlier, so the window is
  // never told of a state that was not stored.
  world.logic.on_state_changed();
  return true;
}

// What a "w" the player types now sends, as "name row_key=... field=... value=..." lines: nothing
// while the game holds the keyboard.
std::vector<std::string> typed_w(World& world) {
  // The sink keeps everything sent so far; remembering its size lets the loop below look at the
  // events of this one key alone.
  const std::size_t before = world.sink->events().size();
  (void)world.logic.on_key_down(OverlayKey::of(platform::KeyCode::KeyW), {});
  // A key press reaches the window as a key and then as a character, and both are played. Text
  // fields answer the character ("w"), the hotkey capture answers the key and reports it by name
  // ("W"). Exactly one line is expected in either case, so a field answering both would show up as
  // two.
  world.logic.on_char(U'w');
  std::vector<std::string> lines;
  const auto events = world.sink->events();
  for (std::size_t i = before; i < events.size(); ++i) {
    const nlohmann::json& payload = events[i].second;
    std::string line = payload.at("action").get<std::string>();
    // The three keys must be present in the payload, as at() throws otherwise, but those that do
    // not apply hold no string and are left out of the line. A complaint field thus gives "append
    // field=description value=w", and a note gives "details_note_append row_key=radiant-2
    // value=w".
    for (const char* key : {"row_key", "field", "value"}) {
      if (payload.at(key).is_string()) {
        line += std::string(" ") + key + "=" + payload.at(key).get<std::string>();
      }
    }
    lines.push_back(line);
  }
  return lines;
}

// Every way a text input begins and ends, step by step as the player and the page take them:
// after each step the keyboard is where it belongs (with the overlay, which may then be
// activated, or back with the game) and a "w" typed next goes to the field that holds the
// keyboard, or sends nothing.
TEST(OverlayWindowLogic, EachTextInputHoldsTheKeyboardFromItsBeginningToItsEnd) {
  using Change = std::function<void(NativeOverlayState&)>;
  // False when the step could not be taken (a control that is not there).
  using Act = std::function<bool(World&)>;
  // One move of the player or the page, together with what must be true right after it. Beginnings
  // and ends are lists of these, so the keyboard is checked at every stage and not just at the
  // end.
  struct Step {
    std::string what;
    Act act;
    std::string holder;  // what a "w" sends afterwards; empty: the game has the keyboard
  };
  const std::string game;
  // Unlike click_on, this has to return a value, so it cannot use ASSERT. It records a failure and
  // returns false, which lets the loop stop the case at the step that went wrong.
  const auto click = [](HitKind kind, std::string text = {}) {
    return [kind, text](World& w) {
      const auto point = point_of(w, kind, text);
      if (!point) {
        ADD_FAILURE() << "no " << hit_kind_name(kind) << " " << text << " to click";
        return false;
      }
      w.logic.on_click(kFullHd, point->first, point->second);
      return true;
    };
  };
  // Whether the key was consumed is not looked at here; the step is judged by who holds the
  // keyboard afterwards.
  const auto press = [](platform::KeyCode code, platform::ModifierSet held = {}) {
    return [code, held](World& w) {
      (void)w.logic.on_key_down(OverlayKey::of(code), held);
      return true;
    };
  };
  const auto page = [](Change change) {
    return [change](World& w) { return page_answers(w, change); };
  };
  // The overlay's toggle square flips the controller's flag; its message then arrives.
  const Act collapse = [](World& w) {
    // toggle_expanded returns the flag's new value, so false means the overlay is now collapsed.
    // Only then is the toggle message played, and the comma makes the whole expression true. Had
    // the overlay been collapsed before, the flip would return true and the step would report that
    // it could not be taken.
    return !w.controller->toggle_expanded() && (w.logic.on_toggle(), true);
  };
  // The shell's opening hotkey flips the controller's flag itself and posts the toggle.
  const Act opening_hotkey = [](World& w) {
    NativeOverlayControllerTestAccess::set_expanded(*w.controller, false);
    w.logic.on_toggle();
    return true;
  };
  // The row key is part of the expected line, so text going to the note of another row fails the
  // check.
  const auto note_of = [](std::string key) {
    return "details_note_append row_key=" + key + " value=w";
  };
  const std::string row = "radiant-2";
  const std::string result = "dota:100000007";
  // A search result is clicked by its own key, but its details and their note controls carry the
  // key with "search:" in front: "dota:100000007" becomes "search:dota:100000007". The cases must
  // use the right one for each click.
  const std::string result_details = "search:" + result;
  const std::string in_note = note_of(row);
  const std::string in_search = "search_append value=w";
  const std::string in_feedback = "footer_feedback_append value=w";
  const std::string in_description = "append field=description value=w";
  const std::string in_link = "append field=evidence_url value=w";
  const std::string in_console_path = "settings_console_path_append value=w";
  const std::string in_capture = "settings_hotkey_key value=W";

  // Index 2 is the row clicked as "radiant-2"; the two have to be changed together.
  const Change row_note_editing = [](NativeOverlayState& s) { s.radiant[2].note_editing = true; };
  const Change row_note_done = [](NativeOverlayState& s) { s.radiant[2].note_editing = false; };
  const Change search_open = [](NativeOverlayState& s) { s.search = full_native_state().search; };
  const Change search_closed = [](NativeOverlayState& s) {
    s.search.status = NativeRegistrySearchStatus::kClosed;
    s.search.results.clear();
  };
  const Change complaint_open = [](NativeOverlayState& s) {
    s.complaint = full_native_state().complaint;
  };
  const Change complaint_closed = [](NativeOverlayState& s) {
    s.complaint.status = NativeComplaintStatus::kClosed;
    s.complaint.target.reset();
  };
  const Change settings_open = [](NativeOverlayState& s) {
    s.settings = full_native_state().settings;
  };
  // Closing clears both inputs of the panel as well, the hotkey capture and the console path,
  // since either flag left set would describe an input inside a closed panel.
  const Change settings_closed = [](NativeOverlayState& s) {
    s.settings.status = NativeSettingsStatus::kClosed;
    s.settings.hotkey_capture = false;
    s.settings.console_path_editing = false;
  };
  const Change feedback_open = [](NativeOverlayState& s) {
    s.footer.popover = NativeFooterPopover::kFeedback;
    s.footer.feedback_status = NativeFeedbackStatus::kEditing;
    s.footer.feedback_text = "Хорошо";
  };
  // On success the text is emptied along with the status; for the other statuses the text stays as
  // it was.
  const auto feedback_is = [](NativeFeedbackStatus status) {
    return [status](NativeOverlayState& s) {
      s.footer.feedback_status = status;
      if (status == NativeFeedbackStatus::kSuccess) {
        s.footer.feedback_text.clear();
      }
    };
  };
  const Change popover_closed = [](NativeOverlayState& s) {
    s.footer.popover = NativeFooterPopover::kClosed;
    s.footer.feedback_status = NativeFeedbackStatus::kIdle;
  };

  // The beginnings.
  const std::vector<Step> note_by_edit = {
      {"details opened", click(HitKind::kOpenDetails, row), game},
      {"note edit clicked", click(HitKind::kNoteEdit, row), in_note},
      {"the page edits the note", page(row_note_editing), in_note},
  };
  // Cases that begin here start from a state whose note is already being edited, so the field is
  // there to click. Those using note_by_edit start from an untouched note: the keyboard is taken
  // at the click on edit, one step before the page confirms, and the confirmation must not disturb
  // it.
  const std::vector<Step> note_by_field = {
      {"details opened", click(HitKind::kOpenDetails, row), game},
      {"note field clicked", click(HitKind::kNoteField, row), in_note},
  };
  const std::vector<Step> description = {
      {"description clicked", click(HitKind::kComplaintField, "description"), in_description}};
  const std::vector<Step> link = {
      {"link clicked", click(HitKind::kComplaintField, "evidence_url"), in_link}};
  const std::vector<Step> search = {
      {"search field clicked", click(HitKind::kSearchField), in_search}};
  // Begins without any click: the page's flag alone gives the overlay the keyboard. The hotkey
  // capture below works the same way, whereas search, complaint and feedback wait for a click on
  // their field.
  const std::vector<Step> console_path = {
      {"the page edits the console path",
       page([](NativeOverlayState& s) { s.settings.console_path_editing = true; }),
       in_console_path}};
  const std::vector<Step> capture = {
      {"the page captures a hotkey",
       page([](NativeOverlayState& s) { s.settings.hotkey_capture = true; }), in_capture}};
  const std::vector<Step> feedback = {
      {"feedback field clicked", click(HitKind::kFeedbackField), in_feedback}};

  // An empty setup means the plain match state. The begin and end lists run as one sequence, so an
  // end may contain steps that start another input, as when the search is opened over a complaint.
  const struct {
    std::string name;
    Change setup;
    std::vector<Step> begin;
    std::vector<Step> end;
  } cases[] = {
      {"note saved",
       {},
       note_by_edit,
       {{"save clicked", click(HitKind::kNoteSave, row), game},
        {"the page saves it", page(row_note_done), game}}},
      {"note deleted",
       {},
       note_by_edit,
       {{"delete clicked", click(HitKind::kNoteDelete, row), game},
        {"the page deletes it", page(row_note_done), game}}},
      {"note cancelled",
       {},
       note_by_edit,
       {{"cancel clicked", click(HitKind::kNoteCancel, row), game},
        {"the page ends the edit", page(row_note_done), game}}},
      {"note left by Escape",
       {},
       note_by_edit,
       {{"Escape", press(platform::KeyCode::Escape), game},
        {"the page ends the edit", page(row_note_done), game}}},
      {"note left by back",
       row_note_editing,
       note_by_field,
       {{"back clicked", click(HitKind::kDetailsBack), game}}},
      {"note, collapsed", {}, note_by_edit, {{"collapsed", collapse, game}}},
      {"note, the opening hotkey", {}, note_by_edit, {{"hotkey", opening_hotkey, game}}},
      {"note, a complaint opened over it",
       {},
       note_by_edit,
       {{"complaint clicked", click(HitKind::kOpenComplaint, row), game},
        {"the page opens the form", page(complaint_open), game}}},
      {"note, a new match",
       row_note_editing,
       note_by_field,
       {{"the page reports another match",
         page([](NativeOverlayState& s) { s.match_context->match_id += 1; }), game}}},

      {"complaint description cancelled",
       complaint_open,
       description,
       {{"cancel clicked", click(HitKind::kComplaintCancel), game},
        {"the page closes the form", page(complaint_closed), game}}},
      {"complaint link left by Escape",
       complaint_open,
       link,
       {{"Escape", press(platform::KeyCode::Escape), game},
        {"the page closes the form", page(complaint_closed), game}}},
      {"complaint, a refused submit",
       complaint_open,
       description,
       {{"submit clicked", click(HitKind::kComplaintSubmit), game},
        {"the page sends it", page([](NativeOverlayState& s) {
           // The keyboard went back at the click on submit already. Neither this status nor the
           // error after it takes it again, so the player has to click a field to go on typing.
           // Feedback differs: it keeps the keyboard after its send click until the page reports
           // that it is submitting.
           s.complaint.status = NativeComplaintStatus::kSubmitting;
         }),
         game},
        {"the service refuses it",
         page([](NativeOverlayState& s) { s.complaint.status = NativeComplaintStatus::kError; }),
         game}}},
      {"complaint, collapsed", complaint_open, link, {{"collapsed", collapse, game}}},
      {"complaint, the search opened over it",
       complaint_open,
       description,
       {{"search opened", click(HitKind::kSearchOpen), game},
        {"the page opens the search", page([](NativeOverlayState& s) {
           // An open search is not yet an active one: the page's answer leaves the keyboard with
           // the game, and only the click on the field in the next step takes it.
           s.search.status = NativeRegistrySearchStatus::kEditing;
         }),
         game},
        {"search field clicked", click(HitKind::kSearchField), in_search}}},

      {"search left by Escape",
       search_open,
       search,
       {{"Escape", press(platform::KeyCode::Escape), game},
        {"the page closes it", page(search_closed), game}}},
      {"search closed",
       search_open,
       search,
       {{"close clicked", click(HitKind::kSearchClose), game},
        {"the page closes it", page(search_closed), game}}},
      {"search dismissed",
       search_open,
       search,
       {{"clicked beside it", click(HitKind::kPanelDismiss), game},
        {"the page closes it", page(search_closed), game}}},
      {"search, collapsed", search_open, search, {{"collapsed", collapse, game}}},
      {"search, the opening hotkey", search_open, search, {{"hotkey", opening_hotkey, game}}},
      {"search, details opened over it",
       search_open,
       search,
       {{"result clicked", click(HitKind::kSearchResult, result), game},
        {"the page shows the result's details", page([](NativeOverlayState&) {}), game}}},
      {"search, a result's note saved",
       search_open,
       search,
       {{"result clicked", click(HitKind::kSearchResult, result), game},
        {"note edit clicked", click(HitKind::kNoteEdit, result_details), note_of(result_details)},
        {"the page edits the note",
         page([](NativeOverlayState& s) { s.search.results[0].note_editing = true; }),
         note_of(result_details)},
        {"save clicked", click(HitKind::kNoteSave, result_details), game},
        {"the page saves it",
         page([](NativeOverlayState& s) { s.search.results[0].note_editing = false; }), game}}},
      {"search, the settings opened",
       search_open,
       search,
       {{"settings clicked", click(HitKind::kSettingsOpen), game},
        {"the page opens them", page([&](NativeOverlayState& s) {
           // One answer both closes the search and opens the settings, so the window never sees a
           // state with the two open together. The changes are captured by reference, which is
           // fine as they live in this test body for longer than the table.
           search_closed(s);
           settings_open(s);
         }),
         game}}},

      {"console path saved",
       settings_open,
       console_path,
       {{"save clicked", click(HitKind::kSettingsConsolePathSave), game},
        {"the page saves it",
         page([](NativeOverlayState& s) { s.settings.console_path_editing = false; }), game}}},
      {"console path left by Escape",
       settings_open,
       console_path,
       {{"Escape", press(platform::KeyCode::Escape), game},
        {"the page closes the settings", page(settings_closed), game}}},
      {"console path, collapsed",
       settings_open,
       console_path,
       {{"collapsed", collapse, game},
        {"the page closes the settings", page(settings_closed), game}}},

      {"hotkey captured",
       settings_open,
       capture,
       {{"Ctrl+Shift+K",
         press(platform::KeyCode::KeyK, {platform::Modifier::ctrl, platform::Modifier::shift}),
         in_capture},
        {"the page takes it", page([](NativeOverlayState& s) {
           // The capture ends here, with the page's answer, and not at the key press: after
           // Ctrl+Shift+K the step before still expects a "w" to be reported as a hotkey key.
           s.settings.hotkey_capture = false;
           s.settings.hotkey = "Ctrl+Shift+K";
         }),
         game}}},
      {"hotkey capture, the settings closed",
       settings_open,
       capture,
       {{"close clicked", click(HitKind::kSettingsClose), game},
        {"the page closes them", page(settings_closed), game}}},
      {"hotkey capture, collapsed",
       settings_open,
       capture,
       {{"collapsed", collapse, game},
        {"the page closes the settings", page(settings_closed), game}}},

      {"feedback sent",
       feedback_open,
       feedback,
       {{"send clicked", click(HitKind::kFeedbackSubmit), in_feedback},
        {"the page sends it", page(feedback_is(NativeFeedbackStatus::kSubmitting)), game},
        {"the service takes it", page(feedback_is(NativeFeedbackStatus::kSuccess)), game}}},
      {"feedback refused by the service",
       feedback_open,
       feedback,
       {{"send clicked", click(HitKind::kFeedbackSubmit), in_feedback},
        {"the page sends it", page(feedback_is(NativeFeedbackStatus::kSubmitting)), game},
        {"the service refuses it", page(feedback_is(NativeFeedbackStatus::kUnavailable)), game}}},
      // Refused before it is sent, the text stays editable and keeps the keyboard.
      {"feedback refused as too short",
       feedback_open,
       feedback,
       {{"send clicked", click(HitKind::kFeedbackSubmit), in_feedback},
        {"the page refuses it", page(feedback_is(NativeFeedbackStatus::kValidationError)),
         in_feedback}}},
      {"feedback left by Escape",
       feedback_open,
       feedback,
       {{"Escape", press(platform::KeyCode::Escape), game},
        {"the page closes it", page(popover_closed), game}}},
      {"feedback, collapsed", feedback_open, feedback, {{"collapsed", collapse, game}}},
      {"feedback, the changelog opened",
       feedback_open,
       feedback,
       {{"changelog clicked", click(HitKind::kFooterChangelogToggle), game},
        {"the page shows it",
         page([](NativeOverlayState& s) { s.footer.popover = NativeFooterPopover::kChangelog; }),
         game}}},
      {"feedback toggled shut",
       feedback_open,
       feedback,
       {{"feedback clicked", click(HitKind::kFooterFeedbackToggle), game},
        {"the page closes it", page(popover_closed), game}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NativeOverlayState state = plain_match_state();
    // Calling an empty std::function throws, so cases without a setup must be skipped here.
    if (c.setup) {
      c.setup(state);
    }
    World world(state);
    NativeOverlayControllerTestAccess::set_expanded(*world.controller, true);
    world.logic.on_toggle();
    world.logic.on_state_changed();  // the match is tracked, then shown once it is ready
    world.logic.on_state_changed();
    // Copied before the end is appended, because the beginnings are shared by many cases and the
    // table is constant.
    std::vector<Step> steps = c.begin;
    steps.insert(steps.end(), c.end.begin(), c.end.end());
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      // Later steps build on this one, so the case stops when it cannot be taken. The break leaves
      // only the inner loop; the remaining cases still run.
      if (!step.act(world)) {
        ADD_FAILURE() << "the step could not be taken";
        break;
      }
      // The expected holder alone decides all the checks below: the window's focus, its
      // activation, the logic's answer and the view state must agree at each step, so none of them
      // may lag behind the others.
      const bool with_overlay = !step.holder.empty();
      EXPECT_EQ(world.window.overlay_focused, with_overlay);
      EXPECT_EQ(world.window.activatable, with_overlay);
      EXPECT_EQ(world.logic.text_input_active(), with_overlay);
      EXPECT_EQ(world.logic.view_state().text_input.has_value(), with_overlay);
      // Typing comes last because it feeds real input to the logic. It does so after every step,
      // so each input also has to survive a key between two steps.
      EXPECT_EQ(typed_w(world),
                with_overlay ? std::vector<std::string>{step.holder} : std::vector<std::string>{});
    }
  }
}

// The keyboard over every text input and every way its field can go from the screen: after each
// way the input holds the keyboard exactly while the overlay still draws its field (a search or
// the settings stay drawn over the session view of a new match, a row's note stays in its
// details when the match is no longer ready); otherwise the keyboard is back with the game and a
// "w" typed next sends nothing.
TEST(OverlayWindowLogic, AnInputEndsWheneverItsFieldIsNotDrawn) {
  using Change = std::function<void(NativeOverlayState&)>;
  using Act = std::function<bool(World&)>;
  // Reports a missing target only through its result; the loop's ASSERT adds which half of the
  // cell went wrong.
  const auto click = [](HitKind kind, std::string text = {}) {
    return [kind, text](World& w) {
      const auto point = point_of(w, kind, text);
      if (point) {
        w.logic.on_click(kFullHd, point->first, point->second);
      }
      return point.has_value();
    };
  };
  const auto page = [](Change change) {
    return [change](World& w) { return page_answers(w, change); };
  };
  // Runs the second step only if the first succeeded. The second looks up its target when it runs,
  // so it finds controls that the first has just brought up.
  const auto both = [](Act first, Act second) {
    return [first, second](World& w) { return first(w) && second(w); };
  };
  const std::string row = "radiant-2";
  const Change settings_open = [](NativeOverlayState& s) {
    s.settings = full_native_state().settings;
  };
  struct Input {
    Change setup;
    Act begin;
    std::string holder;  // what a "w" sends while it holds the keyboard
  };
  // Keyed by name so that the table of cells below can combine an input with several ways. The
  // entries are functions, run again for each cell on a World of its own.
  const std::map<std::string, Input> inputs = {
      {"note",
       {[&](NativeOverlayState& s) { s.radiant[2].note_editing = true; },
        both(click(HitKind::kOpenDetails, row), click(HitKind::kNoteField, row)),
        "details_note_append row_key=" + row + " value=w"}},
      {"complaint description",
       {[](NativeOverlayState& s) { s.complaint = full_native_state().complaint; },
        click(HitKind::kComplaintField, "description"), "append field=description value=w"}},
      {"complaint link",
       {[](NativeOverlayState& s) { s.complaint = full_native_state().complaint; },
        click(HitKind::kComplaintField, "evidence_url"), "append field=evidence_url value=w"}},
      {"search",
       {[](NativeOverlayState& s) { s.search = full_native_state().search; },
        click(HitKind::kSearchField), "search_append value=w"}},
      {"console path",
       {settings_open, page([](NativeOverlayState& s) { s.settings.console_path_editing = true; }),
        "settings_console_path_append value=w"}},
      {"hotkey capture",
       {settings_open, page([](NativeOverlayState& s) { s.settings.hotkey_capture = true; }),
        "settings_hotkey_key value=W"}},
      {"feedback",
       {[](NativeOverlayState& s) {
          s.footer.popover = NativeFooterPopover::kFeedback;
          s.footer.feedback_status = NativeFeedbackStatus::kEditing;
        },
        click(HitKind::kFeedbackField), "footer_feedback_append value=w"}},
  };
  const std::map<std::string, Act> ways = {
      // The page reports another match, not yet ready: its status card and the session view.
      {"a new match", page([](NativeOverlayState& s) {
         // The id and the lifecycle change together, so the details of the old match go and its
         // note loses the keyboard. Panels that do not depend on the match, the search and the
         // settings, stay drawn and keep it.
         s.match_context->match_id += 1;
         s.lifecycle.state = NativeOverlayLifecycleState::kMatchDetected;
       })},
      {"the match no longer ready", page([](NativeOverlayState& s) {
         // The match id stays the same here, and that is the difference from the way above: a note
         // keeps the keyboard, as its details remain open, while a complaint or feedback field is
         // no longer drawn and gives it up.
         s.lifecycle.state = NativeOverlayLifecycleState::kRosterLoading;
       })},
      {"own complaints opened over it",
       page([](NativeOverlayState& s) { s.my_complaints = full_native_state().my_complaints; })},
      {"the search opened over it",
       page([](NativeOverlayState& s) { s.search = full_native_state().search; })},
      {"the changelog shown instead",
       page([](NativeOverlayState& s) { s.footer.popover = NativeFooterPopover::kChangelog; })},
      {"the session view clicked", click(HitKind::kSessionTab)},
      {"a result's details over it", click(HitKind::kSearchResult, "dota:100000007")},
      {"collapsed by the opening hotkey",
       [](World& w) {
         NativeOverlayControllerTestAccess::set_expanded(*w.controller, false);
         w.logic.on_toggle();
         return true;
       }},
  };
  // Chosen pairs with the expected outcome written out by hand, instead of being computed from the
  // layout. A way that clicks something fits only inputs whose screen shows that target: a
  // result's details, for instance, need the search to be open.
  const struct {
    std::string input;
    std::string way;
    bool holds;
  } cells[] = {
      {"note", "a new match", false},
      {"note", "the match no longer ready", true},
      {"note", "the search opened over it", false},
      {"note", "collapsed by the opening hotkey", false},
      {"complaint description", "a new match", false},
      {"complaint description", "the match no longer ready", false},
      {"complaint description", "the search opened over it", false},
      {"complaint description", "own complaints opened over it", false},
      {"complaint description", "the session view clicked", false},
      {"complaint description", "collapsed by the opening hotkey", false},
      {"complaint link", "a new match", false},
      {"complaint link", "the search opened over it", false},
      {"complaint link", "the session view clicked", false},
      {"search", "a new match", true},
      {"search", "the match no longer ready", true},
      {"search", "own complaints opened over it", false},
      {"search", "a result's details over it", false},
      {"search", "the session view clicked", true},
      {"search", "collapsed by the opening hotkey", false},
      {"console path", "a new match", true},
      {"console path", "own complaints opened over it", false},
      {"console path", "collapsed by the opening hotkey", false},
      {"hotkey capture", "a new match", true},
      {"hotkey capture", "own complaints opened over it", false},
      {"hotkey capture", "collapsed by the opening hotkey", false},
      {"feedback", "a new match", false},
      {"feedback", "the match no longer ready", false},
      {"feedback", "the changelog shown instead", false},
      {"feedback", "own complaints opened over it", true},
      {"feedback", "collapsed by the opening hotkey", false},
  };
  for (const auto& cell : cells) {
    SCOPED_TRACE(cell.input + ", " + cell.way);
    // A name in a cell that matches no entry makes at() throw, so a misspelt cell fails instead of
    // being skipped.
    const Input& input = inputs.at(cell.input);
    NativeOverlayState state = plain_match_state();
    input.setup(state);
    World world(state);
    NativeOverlayControllerTestAccess::set_expanded(*world.controller, true);
    world.logic.on_toggle();
    world.logic.on_state_changed();  // the match is tracked, then shown once it is ready
    world.logic.on_state_changed();
    ASSERT_TRUE(input.begin(world)) << "the input could not begin";
    // Proves that the input works before the way is taken. Without this, a cell expecting the game
    // to have the keyboard would pass even if the input had never begun.
    ASSERT_EQ(typed_w(world), std::vector<std::string>{input.holder});
    ASSERT_TRUE(ways.at(cell.way)(world)) << "the way could not be taken";
    EXPECT_EQ(world.window.overlay_focused, cell.holds);
    EXPECT_EQ(world.window.activatable, cell.holds);
    EXPECT_EQ(world.logic.text_input_active(), cell.holds);
    // The text sent must be the same as before the way, so an input that holds also has to keep
    // its own field and row, not merely some focus.
    EXPECT_EQ(typed_w(world),
              cell.holds ? std::vector<std::string>{input.holder} : std::vector<std::string>{});
  }
}

// The page ends an input (here: the hotkey capture) by a state the window has not yet heard of:
// the first look at the store takes it in, and the keyboard goes back once, not again.
TEST(OverlayWindowLogic, AStateStoredBeforeItsMessageIsTakenInByTheNextLook) {
  NativeOverlayState capturing = plain_match_state();
  // The capture is already on in the first state, so the very first look at the store is what
  // starts this input.
  capturing.settings = full_native_state().settings;
  capturing.settings.hotkey_capture = true;
  World world(capturing);
  NativeOverlayControllerTestAccess::set_expanded(*world.controller, true);
  world.logic.on_toggle();  // the capture's row is drawn only in the expanded overlay
  world.window.take();
  world.logic.on_state_changed();
  // The keyboard is taken before the window follows the game and repaints, so the tracking already
  // knows that an input is active.
  ASSERT_EQ(world.window.take(),
            (Calls{"activatable", "focus_overlay", "follow_game_window", "repaint"}));
  world.logic.reconcile_if_changed();
  EXPECT_TRUE(world.window.take().empty()) << "nothing new: nothing to do";

  NativeOverlayState ended = plain_match_state();
  // Built from the plain state, which has no capture, and placed one revision above the stored one
  // so that the store accepts it.
  ended.revision = capturing.revision + 1;
  // Stored without calling on_state_changed: this is the moment in which the page has moved on but
  // its message has not been handled yet.
  ASSERT_TRUE(world.store->offer(ended).ok());
  // Until it is taken in the capture holds the keyboard, and the tracking keeps the overlay in
  // front for it.
  EXPECT_TRUE(world.logic.text_input_active());
  world.logic.reconcile_if_changed();
  // This look only settles the keyboard. Following the game and repainting are left to the message
  // itself, which brings them below without a second focus_game.
  EXPECT_EQ(world.window.take(), (Calls{"focus_game", "not_activatable"}));
  EXPECT_FALSE(world.logic.text_input_active());
  world.logic.on_state_changed();  // its message arrives
  EXPECT_EQ(world.window.take(), (Calls{"follow_game_window", "repaint"}));
}

TEST(OverlayWindowLogic, InputRegionFollowsTheMode) {
  World world;
  const std::vector<PixelRect> collapsed = world.logic.input_region(kFullHd);
  // Left, top, width and height of the toggle square. Collapsed, this is the only area that takes
  // clicks; everywhere else they belong to the game.
  EXPECT_EQ(collapsed, (std::vector<PixelRect>{{200, 10, 43, 43}}));
  NativeOverlayControllerTestAccess::set_expanded(*world.controller, true);
  world.logic.on_toggle();
  // Only the count is compared, so the test states that expanding adds areas without depending on
  // the exact layout.
  EXPECT_GT(world.logic.input_region(kFullHd).size(), collapsed.size());
}

TEST(OverlayWindowLogic, HitReportNamesEachTargetWithItsPixels) {
  World world;
  // Compared as raw text, so the order of the keys, the null for a target without text and the box
  // as a four-number array are all part of what is fixed here.
  EXPECT_EQ(world.logic.hit_report(kFullHd),
            R"([{"kind":"ToggleExpanded","text":null,"box":[200,10,43,43]}])");

  // Expanded over the ready match (the first paints follow it). The boxes are the pixels the
  // input region takes, at any scale; what lies outside the client (the last row at 1.5 pixels
  // per DIP) is left out.
  world.logic.reconcile(kFullHd);
  // Two passes, for the same reason as the repeated on_state_changed elsewhere: the first starts
  // tracking the match, the second switches the view to it.
  world.logic.reconcile(kFullHd);
  NativeOverlayControllerTestAccess::set_expanded(*world.controller, true);
  world.logic.on_toggle();
  // Checks a client size in two ways: it compares the report's boxes with the input region, order
  // included, and returns the keys of the details rows for the caller to compare.
  const auto details_of = [&](ClientPixels client) {
    const nlohmann::json report = nlohmann::json::parse(world.logic.hit_report(client));
    std::vector<PixelRect> boxes;
    std::vector<std::string> details;
    for (const nlohmann::json& target : report) {
      // A box with fewer than four numbers makes at() throw, which ends the test with an error
      // instead of reading past the array.
      const auto box = target["box"].get<std::vector<std::int32_t>>();
      boxes.push_back({box.at(0), box.at(1), box.at(2), box.at(3)});
      if (target["kind"] == "OpenDetails") {
        details.push_back(target["text"].get<std::string>());
      }
    }
    EXPECT_EQ(boxes, world.logic.input_region(client));
    return details;
  };
  // Both teams from top to bottom, radiant first. The comparison includes the order, so the report
  // has to list the rows in this sequence.
  const std::vector<std::string> all = {"radiant-0", "radiant-1", "radiant-2", "radiant-3",
                                        "radiant-4", "dire-0",    "dire-1",    "dire-2",
                                        "dire-3",    "dire-4"};
  EXPECT_EQ(details_of(kFullHd), all);
  // Drawn smaller to fit, every row stays in the window and takes its click.
  EXPECT_EQ(details_of(kFullHdAt144), all);
}

}  // namespace
}  // namespace orlu::native_overlay
