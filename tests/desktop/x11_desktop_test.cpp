/*
 * Exercises global hotkeys, active-window queries and process lookups against a private Xvfb
 * server and the real process table. In the hotkey tests xdotool injects a key into the server,
 * the service's thread calls the handler, and the handler puts the event into an EventLog on which
 * the test thread waits. The window tests play the window manager through test-only setters and
 * read the state back through the queries. Tests that need Xvfb or xdotool skip when these are
 * absent. A log must be declared before the service that writes to it, so that it is destroyed
 * after the service.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "app/process_probe.h"
#include "desktop/ewmh_foreground.h"
#include "dota_installation/process_image.h"
#include "platform/desktop/x11_desktop.h"
#include "platform/desktop/x11_hotkeys.h"
#include "platform/desktop/x11_keys.h"
#include "testing/xvfb_server.h"

namespace orlu::platform::desktop {
namespace {

using ::orlu::desktop::EwmhForegroundQuery;
using orlu::testing::program_on_path;
using orlu::testing::XvfbServer;

struct Event {
  Shortcut shortcut;
  ShortcutState state;
};

// Collects events from the service thread; waits for them with a generous deadline that only
// bounds a failing test.
class EventLog {
 public:
  void add(const Shortcut& shortcut, ShortcutState state) {
    std::lock_guard<std::mutex> held(mutex_);
    events_.push_back({shortcut, state});
    changed_.notify_all();
  }
  // Returns a copy taken under the lock, so the caller can index it while further events arrive.
  // After the deadline it returns whatever is there: the result may hold fewer events than
  // `count`, or more, so callers check its size before indexing.
  std::vector<Event> wait_for(std::size_t count) {
    std::unique_lock<std::mutex> held(mutex_);
    changed_.wait_for(held, std::chrono::seconds(20), [&] { return events_.size() >= count; });
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

const Shortcut kCtrlShiftD = make_shortcut({Modifier::ctrl, Modifier::shift}, KeyCode::KeyD);
const Shortcut kEscape = make_shortcut({}, KeyCode::Escape);

class X11HotkeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.reset();
    server_ = XvfbServer::start();
    if (!server_) {
      GTEST_SKIP() << "Xvfb is not installed";
    }
    if (!program_on_path("xdotool")) {
      GTEST_SKIP() << "xdotool is not installed";
    }
  }

  // Uses EXPECT because gtest's fatal assertions can only return from a void function; a failed
  // start gives null, which the caller must assert on. The handler keeps a reference to `log`.
  std::unique_ptr<X11HotkeyService> start_service(EventLog& log) {
    auto service = X11HotkeyService::start(
        server_->display(), [&log](const Shortcut& s, ShortcutState state) { log.add(s, state); });
    EXPECT_TRUE(service.ok()) << service.error();
    return service.ok() ? std::move(*service) : nullptr;
  }

  std::unique_ptr<XvfbServer> server_;
};

TEST_F(X11HotkeysTest, PressAndReleaseReachTheHandlerWhateverTheLockKeys) {
  EventLog log;
  auto service = start_service(log);
  ASSERT_TRUE(service);
  ASSERT_TRUE(service->register_shortcut(kCtrlShiftD).ok());
  // Plain, then with Num Lock on, then with Caps Lock on as well.
  const std::vector<std::string> lock_toggles = {"", "Num_Lock", "Caps_Lock"};
  std::size_t expected = 0;
  // X matches a key grab against the exact modifier state, and the lock keys are modifiers too, so
  // a grab for Ctrl+Shift alone would miss the key while a lock is on. The toggles add up: Num
  // Lock stays on in the third round.
  for (const std::string& toggle : lock_toggles) {
    if (!toggle.empty()) {
      ASSERT_EQ(server_->xdotool_key(toggle), 0);
    }
    ASSERT_EQ(server_->xdotool_key("ctrl+shift+d"), 0);
    // One stroke is a press and a release, so the log should stand at 2, 4 and then 6 events.
    expected += 2;
    const std::vector<Event> events = log.wait_for(expected);
    ASSERT_EQ(events.size(), expected) << "after toggling " << toggle;
    EXPECT_EQ(events[expected - 2].shortcut, kCtrlShiftD);
    EXPECT_EQ(events[expected - 2].state, ShortcutState::pressed);
    EXPECT_EQ(events[expected - 1].state, ShortcutState::released);
  }
  // Another combination of the same key is not the shortcut.
  ASSERT_EQ(server_->xdotool_key("ctrl+d"), 0);
  ASSERT_TRUE(service->unregister_shortcut(kCtrlShiftD).ok());
  ASSERT_EQ(server_->xdotool_key("ctrl+shift+d"), 0);
  ASSERT_TRUE(service->register_shortcut(kEscape).ok());  // a round trip through the thread
  // The wait is met at once because the log already holds six events; a seventh would mean that
  // Ctrl+D or the unregistered shortcut got through. The registration just before gives the
  // service thread the chance to handle those keys first.
  EXPECT_EQ(log.wait_for(expected).size(), expected);
}

// X refuses a grab that another client holds, so two services on one display can stand for two
// programs.
TEST_F(X11HotkeysTest, AShortcutHeldByAnotherProgramIsRefused) {
  EventLog first_log;
  EventLog second_log;
  auto first = start_service(first_log);
  auto second = start_service(second_log);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->register_shortcut(kCtrlShiftD).ok());
  Status taken = second->register_shortcut(kCtrlShiftD);
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.error(), "hotkey is held by another program: Ctrl+Shift+KeyD");
  ASSERT_TRUE(first->unregister_shortcut(kCtrlShiftD).ok());
  // The same request now succeeds, so the earlier refusal must leave nothing in the second service
  // that marks the shortcut as registered.
  EXPECT_TRUE(second->register_shortcut(kCtrlShiftD).ok());
}

TEST_F(X11HotkeysTest, RegistrationErrorsAndCallsFromTheServiceThread) {
  EventLog log;
  X11HotkeyService* self = nullptr;
  std::vector<Status> inline_results;
  auto started =
      X11HotkeyService::start(server_->display(), [&](const Shortcut& s, ShortcutState state) {
        // Registering from the handler runs on the service's own thread, without a hand-over.
        if (s == kCtrlShiftD && state == ShortcutState::pressed) {
          // Stored before the event is logged: once the test thread has seen the event through the
          // log's mutex, it may read this vector without a lock of its own.
          inline_results.push_back(self->register_shortcut(kEscape));
        }
        log.add(s, state);
      });
  ASSERT_TRUE(started.ok()) << started.error();
  // The handler needs the service pointer, which exists only after start() returns. It is set
  // before any shortcut is registered, so no key can reach the handler while it is null.
  self = started->get();
  Status missing = self->unregister_shortcut(kCtrlShiftD);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "hotkey not registered: Ctrl+Shift+KeyD");
  ASSERT_TRUE(self->register_shortcut(kCtrlShiftD).ok());
  // A repeat within one service has its own message, distinct from the one for a shortcut that
  // another program holds.
  Status twice = self->register_shortcut(kCtrlShiftD);
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(twice.error(), "hotkey already registered: Ctrl+Shift+KeyD");

  ASSERT_EQ(server_->xdotool_key("ctrl+shift+d"), 0);
  ASSERT_EQ(log.wait_for(2).size(), 2u);
  ASSERT_EQ(server_->xdotool_key("Escape"), 0);
  // Events 0 and 1 belong to Ctrl+Shift+D, 2 and 3 to Escape, which only the handler registered.
  const std::vector<Event> events = log.wait_for(4);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[2].shortcut, kEscape);
  ASSERT_EQ(inline_results.size(), 1u);
  EXPECT_TRUE(inline_results[0].ok());
}

TEST_F(X11HotkeysTest, RegistrationFromManyThreads) {
  EventLog log;
  auto service = start_service(log);
  ASSERT_TRUE(service);
  const std::vector<KeyCode> keys = {KeyCode::F1, KeyCode::F2, KeyCode::F3, KeyCode::F4};
  std::vector<std::thread> threads;
  // Holds int, not bool: each thread writes its own element, and std::vector<bool> packs several
  // elements into one byte, which would make those writes a data race.
  std::vector<int> ok(keys.size(), 0);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    threads.emplace_back([&, i] {
      const Shortcut shortcut = make_shortcut({Modifier::alt}, keys[i]);
      // Ends with the shortcut registered, which the key stroke after the joins relies on. The
      // chain stops at the first failure and leaves 0 in this thread's slot.
      ok[i] = service->register_shortcut(shortcut).ok() &&
              service->unregister_shortcut(shortcut).ok() &&
              service->register_shortcut(shortcut).ok();
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(ok, std::vector<int>(keys.size(), 1));
  ASSERT_EQ(server_->xdotool_key("alt+F3"), 0);
  const std::vector<Event> events = log.wait_for(1);
  // Only the press is waited for; the release may or may not be in the copy.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].shortcut, make_shortcut({Modifier::alt}, KeyCode::F3));
}

TEST(X11Desktop, ForegroundWindowAndItsProcess) {
  std::unique_ptr<XvfbServer> server = XvfbServer::start();
  if (!server) {
    GTEST_SKIP() << "Xvfb is not installed";
  }
  auto desktop = X11Desktop::connect(server->display());
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  EXPECT_FALSE((*desktop)->active_window().has_value());  // no window manager has set it
  Result<XWindowId> window = (*desktop)->create_window_for_test(4242);
  ASSERT_TRUE(window.ok()) << window.error();
  ASSERT_TRUE((*desktop)->set_active_window_for_test(*window).ok());
  // Compares the optional itself with the value, so a missing window fails the check instead of
  // being dereferenced.
  EXPECT_EQ((*desktop)->active_window(), *window);
  EXPECT_EQ((*desktop)->window_pid(*window), 4242u);
  // A window that does not exist gives an X error, answered as none rather than ending the
  // program.
  EXPECT_FALSE((*desktop)->window_pid(0x7fffff).has_value());
}

TEST(ProcessQueries, RunningAndImageName) {
  const auto self = static_cast<std::uint32_t>(getpid());
  app::ProcessTableProbe probe(real_process_table());
  EXPECT_TRUE(probe.is_running(self));
  // The expected name is that of the test executable, so renaming the build target breaks this
  // check and the one in the foreground test.
  EXPECT_EQ(dota::process_image_name(real_process_table(), self), "app_desktop_tests");
  const pid_t child = fork();
  if (child == 0) {
    // Keeps the child alive until it is killed. _exit then ends it without running the exit
    // handlers it inherited from the test program.
    pause();
    _exit(0);
  }
  // Must come before the kill: a failed fork gives -1, and kill(-1, SIGKILL) would signal every
  // process the user may signal.
  ASSERT_GT(child, 0);
  const auto child_pid = static_cast<std::uint32_t>(child);
  EXPECT_TRUE(probe.is_running(child_pid));
  kill(child, SIGKILL);
  // Until reaped, the ended child is a zombie: not running. The bound only ends a failing test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // kill() returns before the child has necessarily ended, so its state is polled.
  while (probe.is_running(child_pid) && std::chrono::steady_clock::now() < deadline) {
    usleep(1000);
  }
  EXPECT_FALSE(probe.is_running(child_pid));
  // Reaps the zombie, after which the pid has left the process table; the check that follows
  // covers that second way of not running.
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(probe.is_running(child_pid));
  EXPECT_FALSE(probe.is_running(0));
  EXPECT_FALSE(dota::process_image_name(real_process_table(), 0).has_value());
}

TEST(ForegroundQuery, ActiveWindowItsProcessAndImageName) {
  std::unique_ptr<XvfbServer> server = XvfbServer::start();
  if (!server) {
    GTEST_SKIP() << "Xvfb is not installed";
  }
  auto desktop = X11Desktop::connect(server->display());
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  EwmhForegroundQuery query(**desktop, real_process_table());
  // With no active window set there is nothing to look up, and the query answers none.
  EXPECT_FALSE(query.foreground_process().has_value());
  const auto self = static_cast<std::uint32_t>(getpid());
  Result<XWindowId> own = (*desktop)->create_window_for_test(self);
  ASSERT_TRUE(own.ok()) << own.error();
  ASSERT_TRUE((*desktop)->set_active_window_for_test(*own).ok());
  const auto found = query.foreground_process();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->image_name, "app_desktop_tests");
  EXPECT_EQ(found->pid, self);
  EXPECT_EQ(found->window, *own);
  // A window whose process is gone gives no foreground process.
  Result<XWindowId> orphan = (*desktop)->create_window_for_test(0x3ffffff0);
  ASSERT_TRUE(orphan.ok());
  // The pid given to this window, 0x3ffffff0 or 1073741808, lies far above Linux's highest
  // possible pid limit of 4194304, so no process can have it.
  ASSERT_TRUE((*desktop)->set_active_window_for_test(*orphan).ok());
  EXPECT_FALSE(query.foreground_process().has_value());
}

TEST(X11Keys, EveryKeysKeysymNamesItBack) {
#define ORLU_KEY_ROUND_TRIP(name) \
  EXPECT_EQ(keysym_key(key_keysym(KeyCode::name)), KeyCode::name) << #name;
  // Expands the check once for each key in the list, so a key added there is covered without a
  // change here. Two keys sharing a keysym would fail, as the keysym can name only one of them
  // back.
  ORLU_KEY_CODES(ORLU_KEY_ROUND_TRIP)
#undef ORLU_KEY_ROUND_TRIP
  // Keysyms that name no key of the grammar: none, Cyrillic, Return (the overlay's own Enter).
  for (const std::uint32_t keysym : {0U, 0x6c4U, 0xff0dU}) {
    EXPECT_EQ(keysym_key(keysym), std::nullopt) << keysym;
  }
}

}  // namespace
}  // namespace orlu::platform::desktop
