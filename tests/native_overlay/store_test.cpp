/*
 * Checks how overlay state updates pass from JSON arguments into a store and on to a controller,
 * and what readers of the store get back. A test sends updates through
 * update_native_overlay_state_command, or reads the state first and moves it into
 * update_native_overlay_state, with FakeController collecting the calls that follow. It then
 * compares the reply, the held snapshot and the collected calls. Order matters within a test,
 * because an update is judged against the revision the store already holds. The last test adds a
 * reader thread that shares the store with the updating thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fixture_support.h"
#include "native_overlay/state/reading.h"
#include "native_overlay/state/update_command.h"

namespace orlu::native_overlay {
namespace {

using nlohmann::json;
using namespace testing;

// Records what the update command asks of the overlay controller.
class FakeController : public OverlayController {
 public:
  // The view is copied into a string of its own, so the recorded list does not depend on how long
  // the caller's text lives.
  void enqueue_avatar_request(std::string_view url) override { avatars.emplace_back(url); }
  void record_applied_revision(std::uint64_t revision) override { revisions.push_back(revision); }
  void notify_overlay_state_changed() override { ++notifications; }

  std::vector<std::string> avatars;
  std::vector<std::uint64_t> revisions;
  int notifications = 0;
};

// Takes the state by value, so the caller's fixture keeps its own revision while the copy gets the
// new one.
json with_revision(json state, std::uint64_t revision) {
  state["revision"] = revision;
  return state;
}

// Folds success and failure into one string, so a single comparison covers both the outcome and
// the exact reply or error text.
std::string answer(const Result<OverlayStateReply>& reply) {
  return reply ? overlay_state_reply_json(*reply).dump() : "error: " + reply.error();
}

TEST(NativeOverlayStore, ReplyIsWrittenWithStatusFirst) {
  // Comparing the dumped text pins key order and number format as well as the values.
  EXPECT_EQ(overlay_state_reply_json({OverlayStateReplyStatus::kApplied, 7}).dump(),
            R"({"status":"applied","revision":7})");
  // 18446744073709551615 is 2^64 - 1; a detour through a signed integer or a double would change
  // it.
  EXPECT_EQ(
      overlay_state_reply_json({OverlayStateReplyStatus::kStale, 18446744073709551615u}).dump(),
      R"({"status":"stale","revision":18446744073709551615})");
  // An object that sorts its keys would put revision first.
  EXPECT_EQ(overlay_state_reply_json({OverlayStateReplyStatus::kStale, 3}).begin().key(), "status");
}

// A sequence of updates against one store: what each answers, what the store then holds, and
// what reaches the controller. Refused and stale updates store nothing and notify nothing.
TEST(NativeOverlayStore, UpdateSequence) {
  const json full = full_state();
  // Only the schema version differs, so this state still reads and is refused later, by
  // validation.
  const json broken = patched(full, {replace("/schema_version", 17)});
  struct Step {
    const char* name;
    json args;
    std::string reply;
    std::uint64_t stored_revision;
    int notifications;  // total so far
  };
  // Steps build on the store the earlier ones left, so their order is part of the test. A stale
  // reply names the held revision, not the one sent: 3 sent while 5 is held answers 5. The broken
  // revision 9 must leave no trace, which the last step shows by having a valid revision 9 applied
  // over the held 8.
  const std::vector<Step> steps = {
      {"first state with revision 5",
       {{"snapshot", with_revision(full, 5)}},
       R"({"status":"applied","revision":5})",
       5,
       1},
      {"the same state again",
       {{"snapshot", with_revision(full, 5)}},
       R"({"status":"stale","revision":5})",
       5,
       1},
      {"a lower revision",
       {{"snapshot", with_revision(full, 3)}},
       R"({"status":"stale","revision":5})",
       5,
       1},
      {"the idle state, higher",
       {{"snapshot", with_revision(idle_state(), 7)}},
       R"({"status":"applied","revision":7})",
       7,
       2},
      {"revision 8",
       {{"snapshot", with_revision(full, 8)}},
       R"({"status":"applied","revision":8})",
       8,
       3},
      {"revision 9 failing validation",
       {{"snapshot", with_revision(broken, 9)}},
       "error: unsupported native overlay schema version",
       8,
       3},
      {"revision 9 failing reading",
       {{"snapshot", json::object()}},
       "error: invalid args `snapshot` for command `update_native_overlay_state`: missing field "
       "`schema_version`",
       8,
       3},
      {"no snapshot at all",
       {{"other", 1}},
       "error: invalid args `snapshot` for command `update_native_overlay_state`: command "
       "update_native_overlay_state missing required key snapshot",
       8,
       3},
      {"revision 9 that passes",
       {{"snapshot", with_revision(full, 9)}, {"unused", true}},
       R"({"status":"applied","revision":9})",
       9,
       4},
  };
  NativeOverlayStore store;
  FakeController controller;
  EXPECT_EQ(store.snapshot(), nullptr);
  // Grows only on a step that raised the notification count, ending as 5, 7, 8, 9.
  std::vector<std::uint64_t> expected_revisions;
  for (const Step& step : steps) {
    const std::size_t avatars_before = controller.avatars.size();
    const int notified_before = controller.notifications;
    EXPECT_EQ(answer(update_native_overlay_state_command(store, controller, step.args)), step.reply)
        << step.name;
    NativeOverlayStore::Snapshot held = store.snapshot();
    // Stops the test on a null snapshot, which the next line would dereference.
    ASSERT_NE(held, nullptr) << step.name;
    EXPECT_EQ(held->revision, step.stored_revision) << step.name;
    EXPECT_EQ(controller.notifications, step.notifications) << step.name;
    if (controller.notifications > notified_before) {
      expected_revisions.push_back(step.stored_revision);
    } else {
      EXPECT_EQ(controller.avatars.size(), avatars_before) << step.name << ": queued avatars";
    }
    // Comparing the whole list after a step ties a wrongly recorded revision to the step that
    // caused it.
    EXPECT_EQ(controller.revisions, expected_revisions) << step.name;
  }
}

TEST(NativeOverlayStore, AvatarsAreQueuedRadiantThenDireSkippingRowsWithout) {
  NativeOverlayStore store;
  FakeController controller;
  // The full fixture has a URL for nine of its ten rows, dire row 4 being the one without; taking
  // out radiant row 3 leaves eight.
  json state = patched(full_state(), {remove("/radiant/3/profile_avatar_url")});
  ASSERT_EQ(answer(update_native_overlay_state_command(store, controller, {{"snapshot", state}})),
            R"({"status":"applied","revision":42})");
  const std::vector<std::string> expected = {
      "https://avatars.example.com/radiant/0.jpg", "https://avatars.example.com/radiant/1.jpg",
      "https://avatars.example.com/radiant/2.jpg", "https://avatars.example.com/radiant/4.jpg",
      "https://avatars.example.com/dire/0.jpg",    "https://avatars.example.com/dire/1.jpg",
      "https://avatars.example.com/dire/2.jpg",    "https://avatars.example.com/dire/3.jpg",
  };
  EXPECT_EQ(controller.avatars, expected);
  EXPECT_EQ(controller.revisions, std::vector<std::uint64_t>{42});
  EXPECT_EQ(controller.notifications, 1);
}

TEST(NativeOverlayStore, FirstStateIsAcceptedWhateverItsRevision) {
  for (std::uint64_t revision : {1ull, 2ull, 18446744073709551615ull}) {
    // A fresh store per revision makes it the first one seen, so there is nothing to be stale
    // against.
    NativeOverlayStore store;
    FakeController controller;
    Result<NativeOverlayState> state =
        deserialize_native_overlay_state(with_revision(idle_state(), revision));
    ASSERT_TRUE(state.ok());
    Result<OverlayStateReply> reply =
        update_native_overlay_state(store, controller, std::move(state).value());
    ASSERT_TRUE(reply.ok());
    // The outer parentheses keep the macro from splitting the braced value at its comma.
    EXPECT_EQ(*reply, (OverlayStateReply{OverlayStateReplyStatus::kApplied, revision}));
    EXPECT_TRUE(controller.avatars.empty());  // the idle state has no rows
    EXPECT_EQ(controller.revisions, std::vector<std::uint64_t>{revision});
  }
}

TEST(NativeOverlayStore, PoisonedStoreRefusesAndHasNoSnapshot) {
  NativeOverlayStore store;
  FakeController controller;
  ASSERT_TRUE(update_native_overlay_state_command(store, controller, {{"snapshot", full_state()}}));
  store.poison_for_test();
  // Revision 43 is above the held 42, so the refusal comes from the poisoning and not from the
  // revision.
  EXPECT_EQ(answer(update_native_overlay_state_command(
                store, controller, {{"snapshot", with_revision(full_state(), 43)}})),
            "error: native overlay state unavailable");
  // The state accepted before the poisoning is no longer handed out.
  EXPECT_EQ(store.snapshot(), nullptr);
  EXPECT_EQ(controller.notifications, 1);
  EXPECT_EQ(controller.revisions, std::vector<std::uint64_t>{42});
  EXPECT_EQ(controller.avatars.size(), 9u);
}

TEST(NativeOverlayStore, SnapshotIsTheAcceptedStateAndCopiesAreIndependent) {
  NativeOverlayStore store;
  FakeController controller;
  Result<NativeOverlayState> read = deserialize_native_overlay_state(full_state());
  ASSERT_TRUE(read.ok());
  // Copied before the move below, since a moved-from result can't serve as the reference.
  const NativeOverlayState sent = *read;
  ASSERT_TRUE(update_native_overlay_state(store, controller, std::move(read).value()));

  NativeOverlayStore::Snapshot first = store.snapshot();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, sent);
  // A copy of the held value: edits to it must not reach the store, which the fresh snapshot below
  // confirms.
  NativeOverlayState changed = *first;
  changed.radiant[0].nickname = "changed";
  changed.revision = 1;
  EXPECT_EQ(*store.snapshot(), sent);

  // A snapshot held across a replacement stays the state it was.
  ASSERT_TRUE(update_native_overlay_state_command(store, controller,
                                                  {{"snapshot", with_revision(idle_state(), 50)}}));
  EXPECT_EQ(*first, sent);
  EXPECT_EQ(store.snapshot()->revision, 50u);
}

// A reader thread taking snapshots while updates are applied sees only whole accepted states.
TEST(NativeOverlayStore, SnapshotsDuringUpdatesAreWholeStates) {
  NativeOverlayStore store;
  FakeController controller;
  std::atomic<bool> done{false};
  std::atomic<int> mixed{0};
  std::thread reader([&] {
    while (!done.load()) {
      // Null until the first update has been applied.
      if (NativeOverlayStore::Snapshot held = store.snapshot()) {
        // Each sent state carries its revision in the settings version as well.
        if (held->settings.version != std::to_string(held->revision))
          ++mixed;
      }
    }
  });
  const json full = full_state();
  for (std::uint64_t revision = 1; revision <= 200; ++revision) {
    json state = with_revision(full, revision);
    // Revision and version text change together, so a snapshot mixing two updates, such as
    // revision 8 with version "7", is counted.
    state["settings"]["version"] = std::to_string(revision);
    ASSERT_TRUE(update_native_overlay_state_command(store, controller, {{"snapshot", state}}));
  }
  // Must come before the join, or the reader would loop on and the join would not return.
  done = true;
  reader.join();
  EXPECT_EQ(mixed.load(), 0);
  EXPECT_EQ(store.snapshot()->revision, 200u);
  // A stale reply would also pass the check in the loop; 200 notifications show that each update
  // was applied.
  EXPECT_EQ(controller.notifications, 200);
}

}  // namespace
}  // namespace orlu::native_overlay
