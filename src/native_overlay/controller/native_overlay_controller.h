// NativeOverlayController: the one object through which the rest of the program reaches the
// native overlay. It holds the overlay's flags, starts the overlay thread that runs the overlay
// window, forwards state changes and toggles to that window as its two private messages, and
// carries the overlay's actions to the page through the shell's event sink.
//
// Three kinds of thread use it: the shell's (create, attach, start, notify, toggle), the overlay
// thread (the window's side: publish the window, emit actions, answer hit reports) and the avatar
// thread (notify). The state is private; what only the overlay thread may do is reachable only
// through the OverlayThreadSide its window runner is handed on that thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "native_overlay/avatar_cache/avatar_cache.h"
#include "native_overlay/controller/overlay_action.h"
#include "native_overlay/state/overlay_controller.h"
#include "native_overlay/state/store.h"
#include "platform/environment.h"
#include "platform/http_transport.h"
#include "platform/overlay_window.h"
#include "support/event_sink.h"
#include "support/guarded.h"
#include "support/result.h"

namespace orlu::native_overlay {

inline constexpr std::string_view kNativeOverlayVariable = "ORLU_NATIVE_OVERLAY";
inline constexpr std::string_view kOverlayThreadName = "orlu-native-overlay";

using platform::OverlayWindowMessages;

class NativeOverlayController;
struct NativeOverlayControllerTestAccess;

// The overlay thread's hold on its controller: what only that thread may do. The controller
// makes it on the overlay thread and hands it to the window runner; it cannot be made elsewhere.
class OverlayThreadSide {
 public:
  NativeOverlayController& controller() const { return *controller_; }
  const std::shared_ptr<NativeOverlayController>& shared() const { return controller_; }

  // The window exists now: its poster first, then its handle, so that a thread that reads the
  // handle finds the poster.
  void publish_window(WindowHandle window, std::shared_ptr<OverlayWindowMessages> messages) const;
  // Whether a hit report was asked for since the last call; the request is taken.
  bool take_hit_report_request() const;
  // Sends the action to the page as "native-overlay-action"; dropped silently before a sink is
  // attached or when its lock is poisoned. No lock is held while it is sent.
  void emit_action(const NativeOverlayAction& action) const;
  // "cancel", "search_close", "settings_close", "my_complaints_close", "footer_close".
  void emit_close_actions() const;

 private:
  friend class NativeOverlayController;
  friend struct NativeOverlayControllerTestAccess;
  explicit OverlayThreadSide(std::shared_ptr<NativeOverlayController> controller)
      : controller_(std::move(controller)) {}
  std::shared_ptr<NativeOverlayController> controller_;
};

// The body of the overlay thread: creates the overlay window and runs its message loop; returns
// when the loop has ended, or with the error that stopped the window's set-up.
using OverlayWindowRunner =
    std::function<Status(const OverlayThreadSide&, std::shared_ptr<NativeOverlayStore>)>;

class NativeOverlayController final : public OverlayController,
                                      public AvatarListener,
                                      public std::enable_shared_from_this<NativeOverlayController> {
 public:
  // `avatar_transport`: what the avatar downloads go through once started (none: no downloads).
  explicit NativeOverlayController(bool enabled, OverlayWindowRunner runner = {},
                                   std::shared_ptr<platform::HttpTransport> avatar_transport = {})
      : enabled_(enabled),
        window_runner_(std::move(runner)),
        avatar_transport_(std::move(avatar_transport)) {}
  // The avatar thread calls back into the controller: it stops before anything else goes.
  ~NativeOverlayController() override { avatars_.reset(); }
  NativeOverlayController(const NativeOverlayController&) = delete;
  NativeOverlayController& operator=(const NativeOverlayController&) = delete;

  // Any thread.
  bool enabled() const { return enabled_; }
  // The overlay thread was started and has not ended.
  bool started() const { return started_.load(); }
  // The full panel (true) or only the toggle glyph (false).
  bool expanded() const { return expanded_.load(); }
  // The overlay window; 0 while none exists.
  WindowHandle overlay_window() const { return overlay_window_.load(std::memory_order_acquire); }
  std::uint64_t last_applied_revision() const { return last_applied_revision_.load(); }
  // State changes and avatar downloads counted so far.
  std::uint64_t state_changes() const { return state_change_counter_.load(); }
  // Blocks until the count differs from `seen`.
  void wait_for_state_change(std::uint64_t seen) const { state_change_counter_.wait(seen); }
  // Blocks while the overlay thread runs.
  void wait_until_stopped() const { started_.wait(true); }
  // A hit report was asked for and the overlay thread has not answered it yet.
  bool hit_report_pending() const { return hit_report_requested_.load(); }
  // The avatar cache the renderer draws from (it lives as long as the controller).
  AvatarCache& avatars() const { return *avatars_; }

  // The shell's threads. Stores the shell's event sink (a previous one is released); a poisoned
  // lock stores nothing.
  void attach_app_handle(std::shared_ptr<EventSink> app_handle);
  // When enabled and not yet started: writes "NATIVE_CONTROLLER_START", starts the avatar
  // cache's download thread (when a transport is set) and the overlay thread, which holds
  // handles of the controller and the store. The thread is detached: it ends when the overlay
  // window's message loop ends (in practice with the process), or at once when the window
  // cannot be set up. False when disabled, already started, or the thread failed to start (then
  // not started again). The controller must be held by a shared pointer.
  bool start(std::shared_ptr<NativeOverlayStore> store);
  // Flips `expanded` atomically and posts the toggle message when the window exists; a failed
  // post is ignored. Returns the new value, or false without effect unless enabled and started.
  // Also the overlay thread's, for its toggle square.
  bool toggle_expanded();
  // For the end-to-end test: asks the overlay thread for one "TEST_OVERLAY_HITS" line with the
  // hit map of its next paint, by the state-change message. False when no window exists.
  bool request_hit_report();

  // OverlayController, the shell's update command: hands the URL to the avatar cache (which
  // records it as failed until the cache is started), records the revision, and when enabled
  // counts the change and posts it to the overlay window when that exists.
  void enqueue_avatar_request(std::string_view url) override;
  void record_applied_revision(std::uint64_t revision) override;
  void notify_overlay_state_changed() override;
  // The avatar thread, after every download: the overlay repaints as for a new state.
  void avatar_attempt_finished() override { notify_overlay_state_changed(); }

 private:
  friend class OverlayThreadSide;
  friend struct NativeOverlayControllerTestAccess;

  // The overlay thread's body: "NATIVE_UI_THREAD_START", the window runner, then
  // "NATIVE_UI_THREAD_FAILED error=..." when it failed; afterwards no window, not started.
  void run_overlay_thread(std::shared_ptr<NativeOverlayStore> store);
  // The window's poster, once its handle is published; none while no window exists or when the
  // lock is poisoned.
  std::shared_ptr<OverlayWindowMessages> window_messages(WindowHandle* window);
  // No window, not expanded, not started.
  void window_gone();

  const bool enabled_;
  const OverlayWindowRunner window_runner_;
  const std::shared_ptr<platform::HttpTransport> avatar_transport_;
  std::atomic<bool> started_{false};
  std::atomic<bool> expanded_{false};
  std::atomic<std::uint64_t> state_change_counter_{0};
  std::atomic<std::uint64_t> last_applied_revision_{0};
  // Set by request_hit_report; the overlay thread takes it when it answers.
  std::atomic<bool> hit_report_requested_{false};
  // The shell's event sink; absent until attached.
  Guarded<std::shared_ptr<EventSink>> app_handle_;
  // Downloads the rows' avatars on its own thread once the controller starts.
  std::unique_ptr<AvatarCache> avatars_ = std::make_unique<AvatarCache>();
  // Published by the overlay thread, read by any thread. A thread that posts holds its own
  // handle of the poster, so the window going away cannot pull it from under the post.
  std::atomic<WindowHandle> overlay_window_{0};
  Guarded<std::shared_ptr<OverlayWindowMessages>> messages_;
};

// The variable's value switches the overlay off when it is "false" or "off" in any ASCII case,
// or exactly "0"; any other value, and no value, leaves it on.
bool native_overlay_enabled(std::optional<std::string_view> value);

// Reads the variable once. `runner` is the overlay window the thread will run.
std::shared_ptr<NativeOverlayController> create_native_overlay_controller(
    const platform::Environment& environment, OverlayWindowRunner runner,
    std::shared_ptr<platform::HttpTransport> avatar_transport = {});

}  // namespace orlu::native_overlay
