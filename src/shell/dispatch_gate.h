// The one path from any thread to the main thread, for tasks and for events to the pages. It
// stays safe to use after the shell is gone: once closed it drops what it is given, unrun.
#pragma once

#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string_view>

#include "shell/ui_backend.h"
#include "support/event_sink.h"

namespace orlu::shell {

class Shell;

class DispatchGate final : public EventSink {
 public:
  DispatchGate(UiBackend* backend, Shell* shell) : backend_(backend), shell_(shell) {}

  // Any thread: runs `task` on the main thread after everything dispatched before it.
  void dispatch(std::function<void()> task);
  // Any thread, never blocks: sends the event to every window whose page listens for it.
  void emit(std::string_view event, nlohmann::json payload) override;
  // Any thread: from now on tasks and events are dropped.
  void close();

 private:
  std::mutex mutex_;
  UiBackend* backend_;
  Shell* shell_;
};

}  // namespace orlu::shell
