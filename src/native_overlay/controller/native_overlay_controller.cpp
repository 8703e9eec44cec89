#include "native_overlay/controller/native_overlay_controller.h"

#include <string>
#include <utility>

#include "platform/thread.h"
#include "support/diagnostics.h"
#include "support/unicode_text.h"

namespace orlu::native_overlay {
namespace {

// The window's poster, once its handle is published; none while no window exists or when the
// lock is poisoned.
std::shared_ptr<OverlayWindowMessages> window_messages(NativeOverlayController& controller,
                                                       WindowHandle* window) {
  *window = controller.overlay_window.load(std::memory_order_acquire);
  if (*window == 0) {
    return nullptr;
  }
  auto held = controller.messages.lock();
  return held ? **held : nullptr;
}

}  // namespace

bool native_overlay_enabled(std::optional<std::string_view> value) {
  if (!value) {
    return true;
  }
  return !(equals_ignore_ascii_case(*value, "false") || equals_ignore_ascii_case(*value, "off") ||
           *value == "0");
}

std::shared_ptr<NativeOverlayController> create_native_overlay_controller(
    const platform::Environment& environment, OverlayWindowRunner runner) {
  const std::optional<std::string> value = environment.get(kNativeOverlayVariable);
  return std::make_shared<NativeOverlayController>(
      native_overlay_enabled(value ? std::optional<std::string_view>(*value) : std::nullopt),
      std::move(runner));
}

void NativeOverlayController::enqueue_avatar_request(std::string_view url) {
  avatars->enqueue_avatar_request(url);
}

void NativeOverlayController::record_applied_revision(std::uint64_t revision) {
  last_applied_revision.store(revision);
}

void NativeOverlayController::notify_overlay_state_changed() {
  if (!enabled) {
    return;
  }
  state_change_counter.fetch_add(1);
  state_change_counter.notify_all();
  WindowHandle window = 0;
  if (const auto posts = window_messages(*this, &window)) {
    (void)posts->post_state_changed(window);
  }
}

void attach_overlay_app_handle(NativeOverlayController& controller,
                               std::shared_ptr<EventSink> app_handle) {
  if (auto held = controller.app_handle.lock()) {
    **held = std::move(app_handle);
  }
}

bool start_native_overlay_controller(const std::shared_ptr<NativeOverlayController>& controller,
                                     std::shared_ptr<NativeOverlayStore> store) {
  if (!controller->enabled || controller->started.exchange(true)) {
    return false;
  }
  write_diagnostic_line("NATIVE_CONTROLLER_START");
  if (controller->avatar_transport) {
    controller->avatars->start(*controller->avatar_transport, platform::real_clock(), *controller);
  }
  Result<platform::Thread> thread = platform::spawn_thread(
      std::string(kOverlayThreadName), 0,
      [controller, store = std::move(store)]() mutable { native_ui_thread(controller, store); });
  if (!thread) {
    controller->started.store(false);
    controller->started.notify_all();
    return false;
  }
  thread->detach();
  return true;
}

void native_ui_thread(const std::shared_ptr<NativeOverlayController>& controller,
                      std::shared_ptr<NativeOverlayStore> store) {
  write_diagnostic_line("NATIVE_UI_THREAD_START");
  Status ran = controller->window_runner ? controller->window_runner(controller, std::move(store))
                                         : Status(error("overlay window unavailable"));
  if (!ran) {
    write_diagnostic_line("NATIVE_UI_THREAD_FAILED error=" + ran.error());
  }
  overlay_window_gone(*controller);
}

void publish_overlay_window(NativeOverlayController& controller, WindowHandle window,
                            std::shared_ptr<OverlayWindowMessages> messages) {
  if (auto held = controller.messages.lock()) {
    **held = std::move(messages);
  }
  controller.overlay_window.store(window, std::memory_order_release);
}

void overlay_window_gone(NativeOverlayController& controller) {
  controller.overlay_window.store(0, std::memory_order_release);
  controller.expanded.store(false);
  controller.started.store(false);
  controller.started.notify_all();
}

bool toggle_overlay_expanded(NativeOverlayController& controller) {
  if (!controller.enabled || !controller.started.load()) {
    return false;
  }
  bool previous = controller.expanded.load();
  while (!controller.expanded.compare_exchange_weak(previous, !previous)) {
  }
  WindowHandle window = 0;
  if (const auto posts = window_messages(controller, &window)) {
    (void)posts->post_toggle(window);
  }
  return !previous;
}

bool request_overlay_hit_report(NativeOverlayController& controller) {
  WindowHandle window = 0;
  const auto posts = window_messages(controller, &window);
  if (!posts) {
    return false;
  }
  controller.hit_report_requested.store(true);
  return posts->post_state_changed(window);
}

void emit_native_overlay_action(NativeOverlayController& controller,
                                const NativeOverlayAction& action) {
  std::shared_ptr<EventSink> sink;
  if (auto held = controller.app_handle.lock()) {
    sink = **held;
  }
  if (sink) {
    sink->emit(kOverlayActionEvent, nlohmann::json(overlay_action_json(action)));
  }
}

void emit_overlay_close_actions(NativeOverlayController& controller) {
  for (const OverlayActionName name : kOverlayCloseActions) {
    emit_native_overlay_action(controller, {name, std::nullopt, std::nullopt, std::nullopt});
  }
}

}  // namespace orlu::native_overlay
