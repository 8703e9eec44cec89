// NativeOverlayController: the one object through which the rest of the program reaches the
// native overlay. It holds the overlay's flags, starts the overlay thread that runs the overlay
// window, forwards state changes and toggles to that window as its two private messages, and
// carries the overlay's actions to the page through the shell's event sink.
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
#include "platform/clock.h"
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

struct NativeOverlayController;

// The body of the overlay thread: creates the overlay window and runs its message loop; returns
// when the loop has ended, or with the error that stopped the window's set-up.
using OverlayWindowRunner = std::function<Status(std::shared_ptr<NativeOverlayController>,
                                                 std::shared_ptr<NativeOverlayStore>)>;

struct NativeOverlayController final : OverlayController, AvatarListener {
  NativeOverlayController(bool enabled_value, OverlayWindowRunner runner = {})
      : enabled(enabled_value), window_runner(std::move(runner)) {}
  // The avatar thread calls back into the controller: it stops before anything else goes.
  ~NativeOverlayController() override { avatars.reset(); }

  // Hands the URL to the avatar cache (which records it as failed until the cache is started).
  void enqueue_avatar_request(std::string_view url) override;
  void record_applied_revision(std::uint64_t revision) override;
  // When enabled: counts the change and posts it to the overlay window when that exists.
  void notify_overlay_state_changed() override;
  // After every avatar download: the overlay repaints as for a new state.
  void avatar_attempt_finished() override { notify_overlay_state_changed(); }

  const bool enabled;
  // The overlay thread was started and has not ended; waitable (C++20 atomic wait).
  std::atomic<bool> started{false};
  // The full panel (true) or only the toggle glyph (false).
  std::atomic<bool> expanded{false};
  // Counts state changes and avatar downloads; waitable (C++20 atomic wait).
  std::atomic<std::uint64_t> state_change_counter{0};
  std::atomic<std::uint64_t> last_applied_revision{0};
  // Set by request_overlay_hit_report; the overlay thread clears it when it answers.
  std::atomic<bool> hit_report_requested{false};
  // The shell's event sink; absent until attached.
  Guarded<std::shared_ptr<EventSink>> app_handle;
  const OverlayWindowRunner window_runner;
  // Downloads the rows' avatars on its own thread once the controller starts, through
  // `avatar_transport` (set by start-up before the start; none: no downloads).
  std::unique_ptr<AvatarCache> avatars = std::make_unique<AvatarCache>();
  std::shared_ptr<platform::HttpTransport> avatar_transport;

  // Set by the overlay thread through publish_overlay_window; read by any thread. A thread that
  // posts holds its own handle of the poster, so the window going away cannot pull it from under
  // the post.
  std::atomic<WindowHandle> overlay_window{0};
  Guarded<std::shared_ptr<OverlayWindowMessages>> messages;
};

// The variable's value switches the overlay off when it is "false" or "off" in any ASCII case,
// or exactly "0"; any other value, and no value, leaves it on.
bool native_overlay_enabled(std::optional<std::string_view> value);

// Reads the variable once. `runner` is the overlay window the thread will run.
std::shared_ptr<NativeOverlayController> create_native_overlay_controller(
    const platform::Environment& environment, OverlayWindowRunner runner);

// Stores the shell's event sink (a previous one is released); a poisoned lock stores nothing.
void attach_overlay_app_handle(NativeOverlayController& controller,
                               std::shared_ptr<EventSink> app_handle);

// When enabled and not yet started: writes "NATIVE_CONTROLLER_START", starts the avatar cache's
// download thread (when a transport is set) and the overlay thread, which holds handles of the
// controller and the store. The thread is detached: it ends
// when the overlay window's message loop ends (in practice with the process), or at once when
// the window cannot be set up. False when disabled, already started, or the thread failed to
// start (then `started` is false again).
bool start_native_overlay_controller(const std::shared_ptr<NativeOverlayController>& controller,
                                     std::shared_ptr<NativeOverlayStore> store);

// The overlay thread's body: "NATIVE_UI_THREAD_START", the window runner, then
// "NATIVE_UI_THREAD_FAILED error=..." when it failed; afterwards no window, not started.
void native_ui_thread(const std::shared_ptr<NativeOverlayController>& controller,
                      std::shared_ptr<NativeOverlayStore> store);

// Overlay thread: the window exists now (its poster first, then the handle) or has gone (no
// handle, not expanded, not started).
void publish_overlay_window(NativeOverlayController& controller, WindowHandle window,
                            std::shared_ptr<OverlayWindowMessages> messages);
void overlay_window_gone(NativeOverlayController& controller);

// Flips `expanded` atomically and posts the toggle message when the window exists; a failed post
// is ignored. Returns the new value, or false without effect unless enabled and started.
bool toggle_overlay_expanded(NativeOverlayController& controller);

// For the end-to-end test: asks the overlay thread for one "TEST_OVERLAY_HITS" line with the hit
// map of its next paint, by the state-change message. False when no overlay window exists.
bool request_overlay_hit_report(NativeOverlayController& controller);

// Sends the action to the page as "native-overlay-action"; dropped silently before a sink is
// attached or when its lock is poisoned. The emit runs on the calling thread with no lock held.
void emit_native_overlay_action(NativeOverlayController& controller,
                                const NativeOverlayAction& action);

// "cancel", "search_close", "settings_close", "my_complaints_close", "footer_close".
void emit_overlay_close_actions(NativeOverlayController& controller);

}  // namespace orlu::native_overlay
