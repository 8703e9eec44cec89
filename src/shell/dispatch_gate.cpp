/*
 * Hands tasks and events to the backend while holding the lock under which close() clears both
 * pointers, so a call running beside close() either reaches the backend before it returns or is
 * dropped.
 */
#include "shell/dispatch_gate.h"

#include "shell/bridge_protocol.h"
#include "shell/shell.h"

namespace orlu::shell {

void DispatchGate::dispatch(std::function<void()> task) {
  const std::lock_guard lock(mutex_);
  if (backend_ != nullptr) {
    backend_->dispatch(std::move(task));
  }
}

void DispatchGate::emit(std::string_view event, nlohmann::json payload) {
  const std::lock_guard lock(mutex_);
  if (backend_ != nullptr) {
    Shell* shell = shell_;
    backend_->dispatch([shell, event = std::string(event), text = to_json_text(payload)] {
      shell->deliver_event(event, text);
    });
  }
}

void DispatchGate::close() {
  const std::lock_guard lock(mutex_);
  backend_ = nullptr;
  shell_ = nullptr;
}

}  // namespace orlu::shell
