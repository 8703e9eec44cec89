#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "native_overlay/controller/overlay_window_logic.h"
#include "overlay_states.h"
#include "overlay_test_doubles.h"

namespace orlu::native_overlay {
namespace {

using namespace testing;
using Calls = std::vector<std::string>;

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
  explicit World(NativeOverlayState state = plain_match_state()) {
    (void)store->offer(std::move(state));
    controller->started = true;
    publish_overlay_window(*controller, 0x51, posts);
    attach_overlay_app_handle(*controller, sink);
  }
  std::shared_ptr<NativeOverlayStore> store = std::make_shared<NativeOverlayStore>();
  std::shared_ptr<NativeOverlayController> controller =
      std::make_shared<NativeOverlayController>(true);
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  std::shared_ptr<Posts> posts = std::make_shared<Posts>();
  FakeOverlayWindow window;
  OverlayWindowLogic logic{controller, store, window};
};

constexpr ClientPixels kFullHd{1920, 1080, 1};
constexpr ClientPixels kFullHdAt144{1920, 1080, 1.5};
// 1920 x 1080 DIP at 144 DPI: room enough for the whole layout, so one DIP is 1.5 pixels.
constexpr ClientPixels kRoomyAt144{2880, 1620, 1.5};

TEST(OverlayWindowLogic, ClicksOnTheToggleSquareFlipTheController) {
  World world;
  EXPECT_TRUE(world.logic.hit(kRoomyAt144, 300, 15));
  EXPECT_FALSE(world.logic.hit(kRoomyAt144, 298, 15));
  // 1280 x 720 DIP lack the layout's 878 DIP of height: it is drawn at 1080 / 878 pixels per DIP.
  EXPECT_TRUE(world.logic.hit(kFullHdAt144, 247, 13));
  EXPECT_FALSE(world.logic.hit(kFullHdAt144, 245, 13));
  EXPECT_FALSE(world.logic.hit(kFullHd, 300, 280)) << "collapsed: the game gets the click";
  world.logic.on_click(kRoomyAt144, 300, 15);
  EXPECT_TRUE(world.controller->expanded.load());
  EXPECT_EQ(world.posts->toggles, 1);
  world.logic.on_toggle();  // the posted message arrives
  EXPECT_TRUE(world.logic.view_state().expanded);
  EXPECT_EQ(world.window.take(), (Calls{"follow_game_window", "repaint"}));
  world.logic.on_state_changed();  // tracks the match, then switches to it once it is ready
  world.logic.on_state_changed();
  EXPECT_TRUE(world.logic.hit(kFullHd, 300, 280)) << "expanded: a player row";
  EXPECT_TRUE(world.sink->events().empty());
}

TEST(OverlayWindowLogic, CollapsingClosesEveryPanelOnThePage) {
  World world;
  world.controller->expanded = true;
  world.logic.on_toggle();
  world.logic.on_state_changed();  // the match is tracked; the view switches once it is ready
  world.logic.on_state_changed();
  world.logic.on_click(kFullHd, 300, 280);  // radiant-0's details
  ASSERT_EQ(world.logic.view_state().details_key, "radiant-0");
  world.window.take();

  world.controller->expanded = false;
  world.logic.on_toggle();
  EXPECT_EQ(world.sink->actions(),
            (std::vector<std::string>{"cancel", "search_close", "settings_close",
                                      "my_complaints_close", "footer_close"}));
  EXPECT_FALSE(world.logic.view_state().details_key);
  EXPECT_EQ(world.window.take(), (Calls{"follow_game_window", "repaint"}));
}

TEST(OverlayWindowLogic, TextInputTakesAndReturnsTheKeyboard) {
  NativeOverlayState state = plain_match_state();
  state.search.status = NativeRegistrySearchStatus::kEditing;
  World world(state);
  world.controller->expanded = true;
  world.logic.on_toggle();
  world.logic.on_state_changed();
  world.window.take();
  EXPECT_FALSE(world.logic.activates_on_click());

  const Rect query =
      search_controls(search_popover_rect(kFullHd.dips(), state.search.status, 0)).query;
  world.logic.on_click(kFullHd, static_cast<std::int32_t>(query.left) + 2,
                       static_cast<std::int32_t>(query.top) + 2);
  EXPECT_EQ(world.window.take(), (Calls{"activatable", "focus_overlay"}));
  EXPECT_TRUE(world.logic.activates_on_click());
  world.logic.on_char(u'Ж');
  world.logic.on_char(U'😀');  // outside the Basic Multilingual Plane, one whole character
  EXPECT_TRUE(world.logic.on_key_down(OverlayKey::of(OverlayKey::Kind::kEnter), {}));
  EXPECT_FALSE(world.logic.on_key_down(OverlayKey::of(platform::KeyCode::KeyA), {}));
  EXPECT_EQ(world.sink->actions(),
            (std::vector<std::string>{"search_append", "search_append", "search_submit"}));
  EXPECT_EQ(world.sink->events()[0].second.at("value"), "Ж");
  EXPECT_EQ(world.sink->events()[1].second.at("value"), "😀");

  // The page closes the search: the game gets the keyboard back.
  state.search.status = NativeRegistrySearchStatus::kClosed;
  state.revision += 1;
  (void)world.store->offer(state);
  world.logic.on_state_changed();
  EXPECT_EQ(world.window.take(),
            (Calls{"focus_game", "not_activatable", "follow_game_window", "repaint"}));
  EXPECT_FALSE(world.logic.text_input_active());
}

// The first pixel, on a 4-pixel grid, where a click of the current view hits `kind`.
std::optional<std::pair<std::int32_t, std::int32_t>> point_of(World& world, HitKind kind) {
  const NativeOverlayStore::Snapshot snapshot = world.store->snapshot();
  const std::optional<OverlayView> view = build_overlay_view(snapshot.get());
  const HitList hits =
      overlay_hit_list(layout_input(world.logic.view_state(), kFullHd.dips(), &*view));
  for (std::int32_t y = 0; y < kFullHd.height; y += 4) {
    for (std::int32_t x = 0; x < kFullHd.width; x += 4) {
      const auto target = hit_test(hits, {static_cast<double>(x), static_cast<double>(y)});
      if (target && target->kind == kind) {
        return std::pair{x, y};
      }
    }
  }
  return std::nullopt;
}

void click_on(World& world, HitKind kind) {
  const auto point = point_of(world, kind);
  ASSERT_TRUE(point.has_value()) << hit_kind_name(kind);
  world.logic.on_click(kFullHd, point->first, point->second);
}

// However a text input ends (a click, a key, collapsing), the keyboard goes back to the game at
// once: before the page answers, and before the window follows the game again (which would hide
// an overlay left in front with nothing to type into).
TEST(OverlayWindowLogic, EveryEndedInputHandsTheKeyboardBackAtOnce) {
  using Setup = std::function<void(NativeOverlayState&)>;
  using Step = std::function<void(World&)>;
  const Step escape = [](World& w) {
    EXPECT_TRUE(w.logic.on_key_down(OverlayKey::of(platform::KeyCode::Escape), {}));
  };
  const Step collapse = [](World& w) {
    w.controller->expanded = false;
    w.logic.on_toggle();
  };
  const auto click = [](HitKind kind) { return [kind](World& w) { click_on(w, kind); }; };
  const Setup note = [](NativeOverlayState& s) { s.radiant[0].note_editing = true; };
  const Setup search = [](NativeOverlayState& s) {
    s.search.status = NativeRegistrySearchStatus::kEditing;
  };
  const Setup feedback = [](NativeOverlayState& s) {
    s.footer.popover = NativeFooterPopover::kFeedback;
    s.footer.feedback_status = NativeFeedbackStatus::kIdle;
  };
  const Setup complaint = [](NativeOverlayState& s) {
    s.complaint = full_native_state().complaint;
  };
  const Step note_field = [](World& w) {
    click_on(w, HitKind::kOpenDetails);
    click_on(w, HitKind::kNoteField);
  };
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NativeOverlayState state = plain_match_state();
    c.setup(state);
    World world(state);
    world.controller->expanded = true;
    world.logic.on_toggle();
    world.logic.on_state_changed();  // the match is tracked, then shown once it is ready
    world.logic.on_state_changed();
    c.start(world);
    ASSERT_TRUE(world.logic.text_input_active());
    const Calls taken = world.window.take();
    ASSERT_NE(std::find(taken.begin(), taken.end(), "focus_overlay"), taken.end());

    c.end(world);
    const Calls calls = world.window.take();
    const auto back = std::find(calls.begin(), calls.end(), "focus_game");
    EXPECT_LT(back - calls.begin(),
              std::find(calls.begin(), calls.end(), "follow_game_window") - calls.begin())
        << ::testing::PrintToString(calls);
    EXPECT_FALSE(world.window.activatable);
    EXPECT_FALSE(world.logic.text_input_active());
  }
}

// The page ends an input (here: the hotkey capture) by a state the window has not yet heard of:
// the first look at the store takes it in, and the keyboard goes back once, not again.
TEST(OverlayWindowLogic, AStateStoredBeforeItsMessageIsTakenInByTheNextLook) {
  NativeOverlayState capturing = plain_match_state();
  capturing.settings = full_native_state().settings;
  capturing.settings.hotkey_capture = true;
  World world(capturing);
  world.logic.on_state_changed();
  ASSERT_EQ(world.window.take(),
            (Calls{"focus_overlay", "activatable", "follow_game_window", "repaint"}));
  world.logic.reconcile_if_changed();
  EXPECT_TRUE(world.window.take().empty()) << "nothing new: nothing to do";

  NativeOverlayState ended = plain_match_state();
  ended.revision = capturing.revision + 1;
  ASSERT_TRUE(world.store->offer(ended).ok());
  world.logic.reconcile_if_changed();
  EXPECT_EQ(world.window.take(), (Calls{"focus_game", "not_activatable"}));
  world.logic.on_state_changed();  // its message arrives
  EXPECT_EQ(world.window.take(), (Calls{"follow_game_window", "repaint"}));
}

TEST(OverlayWindowLogic, InputRegionFollowsTheMode) {
  World world;
  const std::vector<PixelRect> collapsed = world.logic.input_region(kFullHd);
  EXPECT_EQ(collapsed, (std::vector<PixelRect>{{200, 10, 43, 43}}));
  world.controller->expanded = true;
  world.logic.on_toggle();
  EXPECT_GT(world.logic.input_region(kFullHd).size(), collapsed.size());
}

TEST(OverlayWindowLogic, HitReportNamesEachTargetWithItsPixels) {
  World world;
  EXPECT_EQ(world.logic.hit_report(kFullHd),
            R"([{"kind":"ToggleExpanded","text":null,"box":[200,10,43,43]}])");

  // Expanded over the ready match (the first paints follow it). The boxes are the pixels the
  // input region takes, at any scale; what lies outside the client (the last row at 1.5 pixels
  // per DIP) is left out.
  world.logic.reconcile();
  world.logic.reconcile();
  world.controller->expanded = true;
  world.logic.on_toggle();
  const auto details_of = [&](ClientPixels client) {
    const nlohmann::json report = nlohmann::json::parse(world.logic.hit_report(client));
    std::vector<PixelRect> boxes;
    std::vector<std::string> details;
    for (const nlohmann::json& target : report) {
      const auto box = target["box"].get<std::vector<std::int32_t>>();
      boxes.push_back({box.at(0), box.at(1), box.at(2), box.at(3)});
      if (target["kind"] == "OpenDetails") {
        details.push_back(target["text"].get<std::string>());
      }
    }
    EXPECT_EQ(boxes, world.logic.input_region(client));
    return details;
  };
  const std::vector<std::string> all = {"radiant-0", "radiant-1", "radiant-2", "radiant-3",
                                        "radiant-4", "dire-0",    "dire-1",    "dire-2",
                                        "dire-3",    "dire-4"};
  EXPECT_EQ(details_of(kFullHd), all);
  // Drawn smaller to fit, every row stays in the window and takes its click.
  EXPECT_EQ(details_of(kFullHdAt144), all);
}

}  // namespace
}  // namespace orlu::native_overlay
