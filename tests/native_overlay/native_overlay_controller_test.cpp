/*
 * Drives the overlay controller without a real window: a runner lambda, or a handle planted
 * through the test access, takes the window's place, and fakes record what is posted, emitted and
 * logged. State changes and toggles go out as window messages, while actions travel from the
 * overlay thread's side to the attached sink. Tests that start the thread have to wait for it
 * before reading what it wrote, so latches and wait_until_stopped set the order. The last tests
 * hold the action payloads against the page's list.
 */
#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "native_overlay/assets/embedded_assets.h"
#include "native_overlay/controller/native_overlay_controller.h"
#include "native_overlay/controller_test_access.h"
#include "overlay_test_doubles.h"
#include "testing/map_environment.h"

namespace orlu::native_overlay {
namespace {

using Access = NativeOverlayControllerTestAccess;
using testing::CapturedLines;
using testing::RecordingSink;

// Records each post as a word and the window handle in decimal, so a handle given as 0x77 shows up
// as "toggle 119". The two posts return different results on purpose: a toggle must hold even when
// its message could not be delivered.
class FakeMessages final : public OverlayWindowMessages {
 public:
  bool post_toggle(WindowHandle window) override {
    posts.push_back("toggle " + std::to_string(window));
    return false;  // a failed post is ignored
  }
  bool post_state_changed(WindowHandle window) override {
    posts.push_back("state " + std::to_string(window));
    return true;
  }
  std::vector<std::string> posts;
};

// Only "false", "off" and "0" switch the overlay off, in upper or lower case and matched whole.
// Absent, empty and near misses such as " off" or "00" leave it on.
TEST(NativeOverlayEnabled, VariableValues) {
  struct Case {
    std::optional<std::string_view> value;
    bool enabled;
  };
  const Case cases[] = {{std::nullopt, true}, {"false", false}, {"FaLsE", false}, {"OFF", false},
                        {"off", false},       {"0", false},     {"1", true},      {"", true},
                        {" off", true},       {"00", true},     {"no", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(native_overlay_enabled(c.value), c.enabled) << c.value.value_or("<absent>");
  }
}

TEST(NativeOverlayController, ToggleNeedsEnabledAndStarted) {
  NativeOverlayController disabled(false);
  Access::stand_in_window(disabled, 0, nullptr);
  EXPECT_FALSE(disabled.toggle_expanded());
  EXPECT_FALSE(disabled.expanded());
  NativeOverlayController not_started(true);
  EXPECT_FALSE(not_started.toggle_expanded());
  EXPECT_FALSE(not_started.expanded());
  NativeOverlayController running(true);
  Access::stand_in_window(running, 0, nullptr);
  EXPECT_TRUE(running.toggle_expanded());
  EXPECT_FALSE(running.toggle_expanded());
}

TEST(NativeOverlayController, CreatedFromTheEnvironment) {
  const struct {
    std::optional<std::string> value;
    bool enabled;
  } cases[] = {{std::nullopt, true}, {"FALSE", false}, {"Off", false}, {"true", true}};
  for (const auto& c : cases) {
    orlu::testing::MapEnvironment environment;
    // An absent value is left out of the map rather than stored as empty text, so the first case
    // really tests a missing variable.
    if (c.value) {
      environment.values[std::string(kNativeOverlayVariable)] = *c.value;
    }
    const auto controller = create_native_overlay_controller(environment, {});
    EXPECT_EQ(controller->enabled(), c.enabled) << c.value.value_or("<absent>");
    EXPECT_FALSE(controller->started());
    EXPECT_FALSE(controller->expanded());
    EXPECT_EQ(controller->overlay_window(), 0u);
  }
}

TEST(NativeOverlayController, DisabledStartsNothingAndWritesNothing) {
  CapturedLines lines;
  bool ran = false;
  auto controller = std::make_shared<NativeOverlayController>(false, [&ran](auto, auto) -> Status {
    ran = true;
    return {};
  });
  // The runner sets ran if it is ever called, so the checks below show that a disabled controller
  // neither runs a window nor writes a line.
  EXPECT_FALSE(controller->start(std::make_shared<NativeOverlayStore>()));
  EXPECT_FALSE(controller->started());
  EXPECT_FALSE(ran);
  EXPECT_TRUE(lines.lines().empty());
}

// The overlay thread runs the window until its loop ends; a second start does nothing.
TEST(NativeOverlayController, StartRunsTheWindowOnTheOverlayThread) {
  CapturedLines lines;
  auto store = std::make_shared<NativeOverlayStore>();
  // Two latches hold the overlay thread at a known point: window_up tells the test that the window
  // is published, and close_window keeps the runner from returning until the checks on a live
  // window are done.
  std::latch window_up(1);
  std::latch close_window(1);
  auto messages = std::make_shared<FakeMessages>();
  std::thread::id window_thread;
  auto controller = std::make_shared<NativeOverlayController>(
      true,
      [&](const OverlayThreadSide& side, std::shared_ptr<NativeOverlayStore> given) -> Status {
        // Written before window_up is counted down and read after the wait on it, so the latch
        // orders the two threads' access.
        window_thread = std::this_thread::get_id();
        EXPECT_EQ(given, store);
        // The handle must be published before the latch opens, or the posts checked below could
        // find no window.
        side.publish_window(0x77, messages);
        window_up.count_down();
        close_window.wait();
        return {};
      });
  // A failed start has to end the test here; with no runner to count window_up down, the wait
  // below would never return.
  ASSERT_TRUE(controller->start(store));
  window_up.wait();
  EXPECT_NE(window_thread, std::this_thread::get_id());
  EXPECT_TRUE(controller->started());
  // Refused while the first thread is running. The single pair of start lines checked at the end
  // confirms that no second thread began.
  EXPECT_FALSE(controller->start(store));

  controller->notify_overlay_state_changed();
  EXPECT_TRUE(controller->toggle_expanded());
  EXPECT_EQ(messages->posts, (std::vector<std::string>{"state 119", "toggle 119"}));

  // Must come before wait_until_stopped: the runner waits on this latch, and the overlay thread
  // cannot end until it opens.
  close_window.count_down();
  controller->wait_until_stopped();
  EXPECT_EQ(controller->overlay_window(), 0u);
  EXPECT_FALSE(controller->expanded());
  EXPECT_EQ(lines.lines(),
            (std::vector<std::string>{"NATIVE_CONTROLLER_START", "NATIVE_UI_THREAD_START"}));
}

TEST(NativeOverlayController, AFailedWindowLeavesItNotStarted) {
  CapturedLines lines;
  auto controller = std::make_shared<NativeOverlayController>(
      true, [](auto, auto) -> Status { return error("no display (0x5)"); });
  // Start still succeeds, because the window's error arises later on the overlay thread. Waiting
  // for that thread makes the failure visible to the checks that follow.
  ASSERT_TRUE(controller->start(std::make_shared<NativeOverlayStore>()));
  controller->wait_until_stopped();
  EXPECT_FALSE(controller->toggle_expanded());
  EXPECT_EQ(lines.lines(),
            (std::vector<std::string>{"NATIVE_CONTROLLER_START", "NATIVE_UI_THREAD_START",
                                      "NATIVE_UI_THREAD_FAILED error=no display (0x5)"}));
}

// Answers every address with a small picture: an embedded star badge.
class PictureTransport final : public platform::HttpTransport {
 public:
  // The body is sent only if the handler accepts the head, and the answer is PNG whatever
  // extension the address has. A missing asset would give an empty body.
  Status perform(const platform::HttpHop&, platform::HttpHopHandler& handler) override {
    if (handler.on_head({200, "", {{"content-type", "image/png"}}})) {
      const auto bytes = embedded_asset_bytes("stars_1").value_or(std::span<const std::uint8_t>{});
      handler.on_body({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    }
    return {};
  }
};

TEST(NativeOverlayController, AvatarsDownloadOnceStartedAndEachRepaintsTheOverlay) {
  const std::string url = "https://avatars.example.com/1.jpg";
  auto idle = std::make_shared<NativeOverlayController>(true);
  idle->enqueue_avatar_request(url);
  EXPECT_EQ(idle->avatars().state_of(url), AvatarState::failed) << "not started: no downloads";

  CapturedLines lines;
  auto controller = std::make_shared<NativeOverlayController>(true, OverlayWindowRunner{},
                                                              std::make_shared<PictureTransport>());
  ASSERT_TRUE(controller->start(std::make_shared<NativeOverlayStore>()));
  controller->enqueue_avatar_request(url);
  // No change has been counted yet, so 0 is the count to wait past. The finished download brings
  // it to 1, which is checked below.
  controller->wait_for_state_change(0);
  ASSERT_NE(controller->avatars().ready_picture(url), nullptr);
  EXPECT_EQ(controller->avatars().ready_picture(url)->width, 256u);
  EXPECT_EQ(controller->state_changes(), 1u);
  controller->wait_until_stopped();  // the overlay thread has no window here and ends
}

TEST(NativeOverlayController, NotifyBeforeTheWindowPostsNothing) {
  NativeOverlayController controller(true);
  auto messages = std::make_shared<FakeMessages>();
  Access::stand_in_window(controller, 0, messages);  // a poster, but no window handle yet
  controller.notify_overlay_state_changed();
  EXPECT_TRUE(messages->posts.empty());
  // The change is counted even though there was no window to post to. A disabled controller,
  // below, does not count it either.
  EXPECT_EQ(controller.state_changes(), 1u);

  NativeOverlayController disabled(false);
  disabled.notify_overlay_state_changed();
  EXPECT_EQ(disabled.state_changes(), 0u);
}

TEST(NativeOverlayController, AHitReportIsAskedOfTheWindowOnly) {
  NativeOverlayController controller(true);
  auto messages = std::make_shared<FakeMessages>();
  // Without a window the request is refused and nothing is left pending. Once there is one, the
  // request travels as an ordinary state message, 0x2a being 42.
  EXPECT_FALSE(controller.request_hit_report());
  EXPECT_FALSE(controller.hit_report_pending());

  Access::stand_in_window(controller, 0x2a, messages);
  EXPECT_TRUE(controller.request_hit_report());
  EXPECT_TRUE(controller.hit_report_pending());
  EXPECT_EQ(messages->posts, std::vector<std::string>{"state 42"});
  // Not a new state: the counter of state changes stays.
  EXPECT_EQ(controller.state_changes(), 0u);
}

TEST(NativeOverlayController, ActionsReachThePageOnlyOnceAttached) {
  auto controller = std::make_shared<NativeOverlayController>(true);
  const OverlayThreadSide side = Access::thread_side(controller);
  const NativeOverlayAction open{OverlayActionName::open, "dire-1", std::nullopt, std::nullopt};
  side.emit_action(open);  // before attaching: lost, no error

  auto sink = std::make_shared<RecordingSink>();
  controller->attach_app_handle(sink);
  side.emit_action(open);
  const auto events = sink->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "native-overlay-action");
  EXPECT_EQ(
      events[0].second,
      nlohmann::json::parse(R"({"action":"open","row_key":"dire-1","field":null,"value":null})"));

  // From here on the lock counts as poisoned, so the sink attached earlier gets nothing more and
  // its count stays at one.
  Access::poison_app_handle(*controller);
  side.emit_action(open);
  EXPECT_EQ(sink->events().size(), 1u) << "a poisoned lock drops the action";
}

TEST(NativeOverlayController, APoisonedLockStoresNoHandle) {
  NativeOverlayController controller(true);
  Access::poison_app_handle(controller);
  auto sink = std::make_shared<RecordingSink>();
  controller.attach_app_handle(sink);
  // One owner means that only the local variable holds the sink and the controller kept no copy.
  EXPECT_EQ(sink.use_count(), 1) << "the given handle is released";
}

TEST(NativeOverlayController, CloseActionsAlwaysAllFive) {
  auto controller = std::make_shared<NativeOverlayController>(true);
  auto sink = std::make_shared<RecordingSink>();
  controller->attach_app_handle(sink);
  // No overlay state is given, so the five go out whether or not anything is open, in this fixed
  // order.
  Access::thread_side(controller).emit_close_actions();
  EXPECT_EQ(sink->actions(), (std::vector<std::string>{"cancel", "search_close", "settings_close",
                                                       "my_complaints_close", "footer_close"}));
}

// Compares the dumped text, not parsed objects, because parsing would hide a change in key order.
// Unset slots are written as null instead of being left out.
TEST(NativeOverlayAction, PayloadKeysInOrderWithNulls) {
  EXPECT_EQ(
      overlay_action_json({OverlayActionName::append, std::nullopt, "description", "ж"}).dump(),
      R"({"action":"append","row_key":null,"field":"description","value":"ж"})");
  EXPECT_EQ(overlay_action_json({OverlayActionName::footer_close, {}, {}, {}}).dump(),
            R"({"action":"footer_close","row_key":null,"field":null,"value":null})");
}

TEST(NativeOverlayAction, TheVocabularyIsThePagesList) {
  const testing::ActionContract contract;
  EXPECT_EQ(contract.event(), kOverlayActionEvent);
  // Pins the number of actions, so a new one has to be added here as well as in the page's list.
  // The loop relies on the enumerators running from 0 to 41 without gaps.
  ASSERT_EQ(kOverlayActionCount, 42u);
  ASSERT_EQ(contract.size(), kOverlayActionCount);
  for (std::size_t i = 0; i < kOverlayActionCount; ++i) {
    const auto action = static_cast<OverlayActionName>(i);
    const OverlayActionSlots slots = overlay_action_slots(action);
    // Every slot filled exactly as the action carries it is a valid payload.
    const NativeOverlayAction filled{action,
                                     slots.row_key ? std::optional<std::string>("k") : std::nullopt,
                                     slots.field ? std::optional<std::string>("f") : std::nullopt,
                                     slots.value ? std::optional<std::string>("v") : std::nullopt};
    EXPECT_EQ(contract.violation(nlohmann::json(overlay_action_json(filled))), "")
        << overlay_action_name(action);
  }
}

}  // namespace
}  // namespace orlu::native_overlay
