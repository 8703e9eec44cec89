#include "native_overlay/controller/native_overlay_controller.h"

#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/thread.h"
#include "support/diagnostics.h"
#include "support/unicode_text.h"

namespace orlu::native_overlay {

bool native_overlay_enabled(std::optional<std::string_view> value) {
  if (!value) {
    return true;
  }
  return !(equals_ignore_ascii_case(*value, "false") || equals_ignore_ascii_case(*value, "off") ||
           *value == "0");
}

std::shared_ptr<NativeOverlayController> create_native_overlay_controller(
    const platform::Environment& environment, OverlayWindowRunner runner,
    std::shared_ptr<platform::HttpTransport> avatar_transport) {
  const std::optional<std::string> value = environment.get(kNativeOverlayVariable);
  return std::make_shared<NativeOverlayController>(
      native_overlay_enabled(value ? std::optional<std::string_view>(*value) : std::nullopt),
      std::move(runner), std::move(avatar_transport));
}

void NativeOverlayController::enqueue_avatar_request(std::string_view url) {
  avatars_->enqueue_avatar_request(url);
}

void NativeOverlayController::record_applied_revision(std::uint64_t revision) {
  last_applied_revision_.store(revision);
}

void NativeOverlayController::notify_overlay_state_changed() {
  if (!enabled_) {
    return;
  }
  state_change_counter_.fetch_add(1);
  state_change_counter_.notify_all();
  WindowHandle window = 0;
  if (const auto posts = window_messages(&window)) {
    (void)posts->post_state_changed(window);
  }
}

void NativeOverlayController::attach_app_handle(std::shared_ptr<EventSink> app_handle) {
  if (auto held = app_handle_.lock()) {
    **held = std::move(app_handle);
  }
}

bool NativeOverlayController::start(std::shared_ptr<NativeOverlayStore> store) {
  if (!enabled_ || started_.exchange(true)) {
    return false;
  }
  write_diagnostic_line("NATIVE_CONTROLLER_START");
  if (avatar_transport_) {
    avatars_->start(*avatar_transport_, platform::real_clock(), *this);
  }
  Result<platform::Thread> thread =
      platform::spawn_thread(std::string(kOverlayThreadName), 0,
                             [self = shared_from_this(), store = std::move(store)]() mutable {
                               self->run_overlay_thread(std::move(store));
                             });
  if (!thread) {
    started_.store(false);
    started_.notify_all();
    return false;
  }
  thread->detach();
  return true;
}

void NativeOverlayController::run_overlay_thread(std::shared_ptr<NativeOverlayStore> store) {
  write_diagnostic_line("NATIVE_UI_THREAD_START");
  const OverlayThreadSide side(shared_from_this());
  Status ran = window_runner_ ? window_runner_(side, std::move(store))
                              : Status(error("overlay window unavailable"));
  if (!ran) {
    write_diagnostic_line("NATIVE_UI_THREAD_FAILED error=" + ran.error());
  }
  window_gone();
}

std::shared_ptr<OverlayWindowMessages> NativeOverlayController::window_messages(
    WindowHandle* window) {
  *window = overlay_window_.load(std::memory_order_acquire);
  if (*window == 0) {
    return nullptr;
  }
  auto held = messages_.lock();
  return held ? **held : nullptr;
}

void NativeOverlayController::window_gone() {
  overlay_window_.store(0, std::memory_order_release);
  expanded_.store(false);
  started_.store(false);
  started_.notify_all();
}

bool NativeOverlayController::toggle_expanded() {
  if (!enabled_ || !started_.load()) {
    return false;
  }
  bool previous = expanded_.load();
  while (!expanded_.compare_exchange_weak(previous, !previous)) {
  }
  WindowHandle window = 0;
  if (const auto posts = window_messages(&window)) {
    (void)posts->post_toggle(window);
  }
  return !previous;
}

bool NativeOverlayController::request_hit_report() {
  WindowHandle window = 0;
  const auto posts = window_messages(&window);
  if (!posts) {
    return false;
  }
  hit_report_requested_.store(true);
  return posts->post_state_changed(window);
}

void OverlayThreadSide::publish_window(WindowHandle window,
                                       std::shared_ptr<OverlayWindowMessages> messages) const {
  if (auto held = controller_->messages_.lock()) {
    **held = std::move(messages);
  }
  controller_->overlay_window_.store(window, std::memory_order_release);
}

bool OverlayThreadSide::take_hit_report_request() const {
  return controller_->hit_report_requested_.exchange(false);
}

void OverlayThreadSide::emit_action(const NativeOverlayAction& action) const {
  std::shared_ptr<EventSink> sink;
  if (auto held = controller_->app_handle_.lock()) {
    sink = **held;
  }
  if (sink) {
    sink->emit(kOverlayActionEvent, nlohmann::json(overlay_action_json(action)));
  }
}

void OverlayThreadSide::emit_close_actions() const {
  for (const OverlayActionName name : kOverlayCloseActions) {
    emit_action({name, std::nullopt, std::nullopt, std::nullopt});
  }
}

}  // namespace orlu::native_overlay
