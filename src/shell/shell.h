// The web-view application shell: owns the application context and the toolkit backend,
// creates the configured windows, serves the embedded page, carries command calls from the
// page to the command table and events back to it. Cross-thread work has one path: dispatch().
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app_context.h"
#include "shell/command_registry.h"
#include "shell/dispatch_gate.h"
#include "shell/event_hub.h"
#include "shell/prepared_page_files.h"
#include "shell/ui_backend.h"
#include "support/event_sink.h"
#include "support/result.h"

namespace orlu::shell {

// Exit code of a start-up that the shell abandons.
inline constexpr int kStartupFailureExitCode = 101;

class Shell final : public EventSink {
 public:
  using SetupHook = std::function<Status(Shell&)>;

  // Main thread. `launch_token` authenticates the injected bridge (one per launch); the
  // shell's own "plugin:" commands are registered here.
  Shell(AppContext context, std::unique_ptr<UiBackend> backend, std::string launch_token);
  // As above with a fresh random token; fails when the system has no randomness to give.
  static Result<std::unique_ptr<Shell>> create(AppContext context,
                                               std::unique_ptr<UiBackend> backend);
  // Main thread, after run() returned. Queued tasks are dropped; later emits are ignored.
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  const AppContext& context() const { return context_; }
  // Main thread, before run(): where the program registers its commands.
  CommandRegistry& commands() { return commands_; }

  // Main thread, before run(): creates the configured windows, whose pages start loading while
  // the caller goes on making the rest of the program (no page call is handled before run()).
  // Creates them once; a failure is kept for run() to report.
  Status open_windows();
  // Main thread. Creates the configured windows unless open_windows() did, runs `setup` once,
  // then the event loop until quit(); returns the exit code. When a window cannot be made or
  // `setup` fails, writes "SHELL_SETUP_FAILED error=<text>" and returns 101 without running the
  // loop.
  int run(const SetupHook& setup);
  // Any thread: ends the event loop with `exit_code`.
  void quit(int exit_code);
  // Any thread: runs `task` on the main thread after everything dispatched before it.
  void dispatch(std::function<void()> task);
  // Any thread, never blocks: sends the event to every window whose page listens for it.
  void emit(std::string_view event, nlohmann::json payload) override;
  // An event sink that stays safe to call after the shell is gone (it then drops events);
  // for threads that live for the process.
  std::shared_ptr<EventSink> event_sink();
  // The same gate's dispatch() and emit(), for threads that live for the process; the program
  // closes it first when it ends.
  std::shared_ptr<DispatchGate> gate();

  // Main thread. The window with this label, or null.
  Window* window(std::string_view label);
  // Main thread. The window "main"; fails with "main window unavailable".
  Result<Window*> main_window();

  // Main thread, before run(): `hook` hears the label of each window whose page was replaced
  // by a reload or a navigation (the old page and whatever it started are gone).
  void on_page_replaced(std::function<void(const std::string& label)> hook);

  // Main thread: the event subscriptions of a window's page.
  std::uint64_t listen(std::string_view label, std::string event);
  void unlisten(std::string_view label, std::string_view event, std::uint64_t id);

 private:
  friend class DispatchGate;
  void handle_message(Window& window, std::string message, std::function<void(std::string)> reply);
  void deliver_event(const std::string& event, const std::string& payload_json);
  EventHub& listeners(std::string_view label);

  AppContext context_;
  // The page's first files, decompressed ahead of the window's first load.
  std::unique_ptr<PreparedPageFiles> page_files_;
  std::string token_;
  CommandRegistry commands_;
  std::shared_ptr<DispatchGate> gate_;
  std::unique_ptr<UiBackend> backend_;
  std::map<std::string, Window*, std::less<>> windows_;
  // What open_windows() gave, once it ran.
  std::optional<Status> opened_;
  std::map<std::string, EventHub, std::less<>> hubs_;
  std::vector<std::function<void(const std::string&)>> page_replaced_;
};

// Registers the shell's own commands the page uses (event listen/unlisten, app queries,
// window hide/minimize) with `shell`'s command table.
void add_shell_commands(Shell& shell);

}  // namespace orlu::shell
