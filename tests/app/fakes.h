// Fakes of the desktop seen by the application shell's logic: a shortcut service, a recording
// main window, the foreground query, the Escape scheduler, events and a manual clock.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/window_ops.h"
#include "platform/global_shortcut.h"
#include "support/diagnostics.h"
#include "support/event_sink.h"

namespace orlu::app::testing {

class FakeShortcutService : public platform::GlobalShortcutService {
 public:
  Status register_shortcut(const platform::Shortcut& shortcut) override {
    // Logged before any failure is decided, so refused registrations appear in calls too.
    calls.push_back("register " + platform::describe_shortcut(shortcut));
    // The hook runs after the call is logged but before registered changes, letting a test act in
    // the middle of a registration.
    if (before_register) {
      before_register(shortcut);
    }
    // Failure is chosen by shortcut identifier, and a refused registration leaves registered as it
    // was.
    if (fail_register.count(shortcut.identifier) != 0) {
      return error("hotkey held by another program");
    }
    registered.insert(shortcut.identifier);
    return {};
  }
  Status unregister_shortcut(const platform::Shortcut& shortcut) override {
    calls.push_back("unregister " + platform::describe_shortcut(shortcut));
    // A failed release keeps the identifier in registered, as if the system still held the
    // shortcut.
    if (fail_unregister.count(shortcut.identifier) != 0) {
      return error("hotkey cannot be released");
    }
    // Erasing an identifier that is absent does nothing, so releasing a shortcut that was not
    // registered still succeeds.
    registered.erase(shortcut.identifier);
    return {};
  }

  std::vector<std::string> calls;
  std::set<std::uint32_t> registered;
  std::set<std::uint32_t> fail_register;
  std::set<std::uint32_t> fail_unregister;
  std::function<void(const platform::Shortcut&)> before_register;
};

// One log for the window operations, the Escape requests and the diagnostic lines, so that tests
// see their exact order.
class DesktopRecorder : public MainWindow,
                        public MainWindowLocator,
                        public ForegroundQuery,
                        public EscapeShortcutScheduler {
 public:
  static constexpr WindowHandle kRoot = 0x500;

  DesktopRecorder() {
    // The sink captures this and writes into the same log as the window calls, which is what puts
    // diagnostic lines in sequence with them. The destructor has to clear it before log goes away.
    set_diagnostic_sink(
        [this](std::string_view line) { log.push_back("line " + std::string(line)); });
  }
  ~DesktopRecorder() override { set_diagnostic_sink({}); }

  Status set_always_on_top(bool on) override {
    // The log entry carries the argument, while the lookup in failing uses the bare operation
    // name, so one entry there fails both on and off.
    return record("shell.always_on_top " + std::string(on ? "on" : "off"), "always_on_top");
  }
  Status show() override {
    // Visibility changes only on success: with "show" in failing, the call is still logged but the
    // window stays as it was.
    Status result = record("shell.show", "show");
    if (result) {
      visible = true;
    }
    return result;
  }
  Status hide() override {
    Status result = record("shell.hide", "hide");
    if (result) {
      visible = false;
    }
    return result;
  }
  Status set_focus() override { return record("shell.focus", "focus"); }
  Result<WindowHandle> root_window() override {
    log.push_back("root");
    // This error has its own field; entries in failing have no effect here.
    if (root_error) {
      return error(*root_error);
    }
    return kRoot;
  }
  void set_no_activate(WindowHandle root, bool on) override {
    log.push_back("no_activate " + hex(root) + " " + (on ? "on" : "off"));
  }
  std::optional<PixelRect> window_rect(WindowHandle) override {
    log.push_back("rect");
    return rect;
  }
  void place_top_most(WindowHandle, const PixelRect& r) override {
    // The default rect is written as "top_most 10,20 1180x590", position first and then size.
    log.push_back("top_most " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
                  std::to_string(r.width) + "x" + std::to_string(r.height));
  }
  void show_without_activation(WindowHandle) override {
    log.push_back("show_no_activate");
    visible = true;
  }
  void hide_native(WindowHandle) override {
    log.push_back("hide_native");
    // With stays_visible set, a native hide is logged but has no effect, so a later is_visible
    // still answers true. The ordinary hide() ignores this flag.
    if (!stays_visible) {
      visible = false;
    }
  }
  bool is_visible(WindowHandle) override {
    log.push_back("is_visible");
    return visible;
  }
  void set_foreground_window(WindowHandle window) override {
    log.push_back("foreground " + hex(window));
  }

  // The recorder itself is the window, so the pointer is valid only as long as the recorder lives;
  // clearing window_exists makes the lookup answer null.
  MainWindow* main_window() override { return window_exists ? this : nullptr; }

  std::optional<ForegroundProcess> foreground_process() override {
    // The question mark sets this query apart from set_foreground_window, which logs "foreground"
    // followed by the handle.
    log.push_back("foreground?");
    return foreground;
  }

  // Requests are only written down; no shortcut service is involved, and visible does not change.
  void schedule(bool register_shortcut) override {
    log.push_back(register_shortcut ? "escape register" : "escape unregister");
  }

  static std::string hex(WindowHandle window) {
    // The longest 64-bit value needs 19 characters: "0x", 16 digits and the terminator.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(window));
    return text;
  }

  std::vector<std::string> log;
  bool window_exists = true;
  bool visible = false;
  bool stays_visible = false;
  std::optional<std::string> root_error;
  std::optional<PixelRect> rect = PixelRect{10, 20, 1180, 590};
  std::optional<ForegroundProcess> foreground;
  // Operation name ("show", "focus", ...) -> the error it answers.
  std::map<std::string, std::string> failing;

 private:
  // The entry goes into the log before the lookup, so a failing operation keeps its place in the
  // recorded order. An operation absent from failing succeeds.
  Status record(std::string entry, const std::string& operation) {
    log.push_back(std::move(entry));
    if (const auto found = failing.find(operation); found != failing.end()) {
      return error(found->second);
    }
    return {};
  }
};

class RecordingEvents : public EventSink {
 public:
  void emit(std::string_view event, nlohmann::json payload) override {
    // The name is copied into a string because a string_view does not keep the caller's text
    // alive, and tests read events after the call has returned.
    events.emplace_back(std::string(event), std::move(payload));
  }
  std::vector<std::pair<std::string, nlohmann::json>> events;
};

}  // namespace orlu::app::testing
