#include "program/startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/command_dispatcher.h"
#include "app/dota_process_monitor.h"
#include "app/escape_shortcut.h"
#include "app/main_thread_call.h"
#include "app/main_window_over_game.h"
#include "app/main_window_over_game_state.h"
#include "app/opening_hotkey.h"
#include "app/process_probe.h"
#include "app/serial_worker.h"
#include "app/shell_command_table.h"
#include "app/shortcut_handler.h"
#include "app/tray_events.h"
#include "console_status/console_log_config.h"
#include "console_status/console_log_poll.h"
#include "console_status/console_log_system.h"
#include "console_status/probe_request.h"
#include "desktop/ewmh_foreground.h"
#include "desktop/gtk_backend.h"
#include "desktop/gtk_main_window.h"
#include "desktop/line_channel.h"
#include "desktop/tray_icon.h"
#include "local_gsi/receiver.h"
#include "native_overlay/controller/native_overlay_controller.h"
#include "native_overlay/window/x11_overlay_runner.h"
#include "platform/clock.h"
#include "platform/desktop/x11_desktop.h"
#include "platform/desktop/x11_hotkeys.h"
#include "platform/executable_install.h"
#include "platform/firmware.h"
#include "platform/instance_channel.h"
#include "platform/instance_lock.h"
#include "platform/net/curl_http_transport.h"
#include "platform/open_link.h"
#include "platform/process_restart.h"
#include "platform/processes.h"
#include "program/test_control.h"
#include "shell/embedded_page_files.h"
#include "shell/services/service_commands.h"
#include "shell/shell.h"
#include "stores/installation_id.h"
#include "stores/player_notes.h"
#include "support/decimal.h"
#include "support/diagnostics.h"

namespace orlu::program {
namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr std::string_view kAlreadyRunning = "orlu is already running";
constexpr std::string_view kRunFailed = "error while running orlu: ";
// How long a second launch waits for the running copy to come up and answer.
constexpr std::chrono::seconds kRunningCopyPatience{5};

// The objects the shell manages for the life of the process, constructed in this order.
struct ManagedState {
  explicit ManagedState(local_gsi::GsiReceiverOptions receiver_options,
                        std::shared_ptr<native_overlay::NativeOverlayStore> overlay_store,
                        std::shared_ptr<native_overlay::NativeOverlayController> overlay_controller)
      : receiver(std::move(receiver_options)),
        store(std::move(overlay_store)),
        controller(std::move(overlay_controller)) {}

  app::MainWindowOverGameGuard overlay;
  app::OpeningHotkeyGuard hotkey;
  stores::InstallationIdState installation_id;
  stores::PlayerNotesState notes;
  console_status::ConsoleLogWatcherCell watcher;
  local_gsi::LocalGsiReceiver receiver;
  std::shared_ptr<native_overlay::NativeOverlayStore> store;
  std::shared_ptr<native_overlay::NativeOverlayController> controller;
};

[[noreturn]] void end_process(int exit_code) {
  std::fflush(nullptr);
  // Detached threads (the console poll, the game-process monitor) run until the very end and
  // still use the program's objects, so nothing is destroyed behind them.
  std::_Exit(exit_code);
}

[[noreturn]] void fail_start(const std::string& line) {
  write_diagnostic_line(line);
  end_process(kStartupFailed);
}

// The value of a start step that must succeed; a failure ends the start with `prefix` and its
// error on a line of its own.
template <class T>
T required(Result<T> result, std::string_view prefix = kRunFailed) {
  if (!result) {
    fail_start(std::string(prefix) + result.error());
  }
  return std::move(*result);
}

std::string gsi_address(std::uint16_t port) {
  return "address=127.0.0.1:" + std::to_string(port);
}

// The compiled-in context, built on a thread of its own with an 8 MiB stack while the main
// thread goes on (the toolkit starts meanwhile); take() waits for it.
class ContextBuild {
 public:
  ContextBuild()
      : builder_(platform::spawn_thread("orlu-app-context", kContextThreadStack, [this] {
          try {
            Result<shell::AppContext> built =
                shell::build_app_context(shell::embedded_page_files());
            if (built) {
              context_ = std::move(*built);
            } else {
              failure_text_ = built.error();
            }
          } catch (const std::exception& failure) {
            failure_text_ = failure.what();
          }
        })) {
    if (!builder_) {
      fail_start("unable to create thread with 8MiB stack: " + builder_.error());
    }
  }
  ContextBuild(const ContextBuild&) = delete;
  ContextBuild& operator=(const ContextBuild&) = delete;

  shell::AppContext take() {
    builder_->join();
    if (!context_) {
      fail_start("generated application context failed during creation: " + failure_text_);
    }
    return std::move(*context_);
  }

 private:
  // Written by the builder only, read after the join.
  std::optional<shell::AppContext> context_;
  std::string failure_text_;
  Result<platform::Thread> builder_;
};

// The program's parts, in the order they are made: start() brings up the state objects, the
// shell with its services and the desktop; wire() connects the hotkey handler and the command
// dispatcher to them; run() runs the shell's loop after its setup hook; tear_down() ends what
// must end before the process does. Nothing else is destroyed: the process ends with run's exit
// code while detached threads still use these objects.
class Program {
 public:
  explicit Program(const platform::Environment& environment)
      : environment_(environment),
        managed_(
            local_gsi::GsiReceiverOptions{.port = gsi_port_from(environment),
                                          .on_stored_post = [this] { request_probe(); }},
            std::make_shared<native_overlay::NativeOverlayStore>(),
            native_overlay::create_native_overlay_controller(
                environment, native_overlay::x11_overlay_window_runner(""),
                std::make_shared<platform::CurlHttpTransport>(platform::default_curl_options()))) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  void start();
  void wire();
  int run();
  void tear_down();

 private:
  // A stored game-state post asks the console watcher to look for the game at once.
  void request_probe() { (void)probe_request_.request(platform::real_clock().steady_now()); }
  app::MainThreadDispatch dispatch_to_main() const {
    return [gate = gate_](std::function<void()> task) { gate->dispatch(std::move(task)); };
  }

  void find_running_copy(const platform::Path& data_directory);
  void show_running_copy_and_end(const platform::Path& folder,
                                 platform::ChannelWait wait = platform::ChannelWait::until_served);
  void remove_leftovers_of_ended_writers();

  // The steps of the shell's setup hook, in their order.
  Status setup();
  void start_native_overlay();
  Status set_window_icon();
  Status start_console_watcher();
  void start_gsi_receiver();
  Status register_opening_hotkey();
  Status create_tray_icon();
  Status start_process_monitor();
  void reach_window_without_tray();
  void serve_later_launches();
  void watch_test_control_lines();

  const platform::Environment& environment_;
  console_status::ProbeRequest probe_request_;
  ManagedState managed_;
  app::ShortcutHandlerState shortcut_state_;

  // start()
  std::unique_ptr<platform::InstanceLock> instance_;
  // Another copy of the program holds the instance lock.
  bool another_copy_runs_ = false;
  // Why no folder could hold the instance lock, so that another copy may run unseen.
  std::optional<std::string> no_lock_reason_;
  // Where this copy, holding the lock, serves the channel later launches reach it by; none
  // when it does not hold the lock.
  std::optional<platform::Path> channel_folder_;
  std::unique_ptr<shell::Shell> shell_;
  std::unique_ptr<shell::ShellServices> services_;
  std::unique_ptr<platform::desktop::X11Desktop> desktop_;
  std::shared_ptr<shell::DispatchGate> gate_;

  // wire()
  std::unique_ptr<platform::desktop::X11HotkeyService> shortcuts_;
  std::unique_ptr<app::SerialWorker> escape_worker_;
  std::optional<app::EscapeShortcutRequests> escape_;
  std::optional<desktop::GtkMainWindowLocator> windows_;
  app::MonitorWakeup monitor_wakeup_;
  std::optional<app::MainWindowDeps> main_;
  std::optional<desktop::EwmhForegroundQuery> foreground_;
  std::optional<app::HotkeyPressDeps> press_;
  std::optional<app::ShortcutHandlerDeps> handler_;
  std::optional<console_status::ConsoleLogHost> console_host_;
  stores::StoreContext store_context_ = stores::real_store_context();
  app::CommandContext commands_;
  std::unique_ptr<app::SerialWorker> file_worker_;

  // setup()
  std::unique_ptr<desktop::TrayIcon> tray_;
  std::unique_ptr<app::ProcessTableProbe> probe_;
  std::unique_ptr<platform::InstanceChannel> channel_;
};

void Program::start() {
  ContextBuild context;
  const platform::Path data_directory =
      required(platform::application_data_directory(environment_));
  find_running_copy(data_directory);
  remove_leftovers_of_ended_writers();
  std::unique_ptr<shell::UiBackend> backend =
      required(desktop::create_gtk_backend({.data_directory = data_directory}));
  shell_ = required(shell::Shell::create(context.take(), std::move(backend)));
  // The page starts loading here: its web process starts while the services, the desktop
  // connection and the wiring are made. No page call is handled before the loop runs, and a
  // window that could not be made is reported by run(), which then ends the start.
  (void)shell_->open_windows();
  services_ = required(shell::ShellServices::create(shell_->context(), *shell_));
  shell::add_service_commands(shell_->commands(), *services_);
  shell_->on_page_replaced([services = services_.get()](const std::string& label) {
    services->http().cancel_page(label);
  });
  desktop_ = required(platform::desktop::X11Desktop::connect(""));
  gate_ = shell_->gate();
}

// What downloads of an update and saves of the console-log path that a kill cut short left
// behind: files named by a process ID that no longer runs. A running copy's files stay.
void Program::remove_leftovers_of_ended_writers() {
  if (Result<platform::Path> executable = platform::current_executable_path()) {
    platform::remove_staged_leftovers_beside(*executable);
  }
  if (Result<platform::Path> config_file = console_status::console_log_config_path(environment_)) {
    console_status::remove_save_leftovers(*config_file, platform::real_file_system(),
                                          platform::real_process_table());
  }
}

// Taken before any key is grabbed and held until the process ends: the data folder's instance
// lock tells whether another copy runs, and that copy's channel brings up its window, after
// which this launch ends. Where the data folder cannot be written, a copy that locked it before
// it became read-only is still asked through its channel there, and the lock and the channel
// move to the user's runtime folder. A launch that cannot reach the running copy goes on and
// finds out from the hotkey it holds.
void Program::find_running_copy(const platform::Path& data_directory) {
  platform::Path lock_folder = data_directory;
  auto instance = platform::lock_instance(data_directory);
  if (!instance) {
    write_diagnostic_line("INSTANCE_LOCK result=error: the data folder " + instance.error());
    if (platform::real_file_system().exists(data_directory /
                                            std::string(platform::kInstanceChannelSocketName))) {
      // A copy that locked the folder before it became read-only serves there already; a
      // refused connection is a socket a copy that ended left behind, not waited for.
      show_running_copy_and_end(data_directory, platform::ChannelWait::served_now);
    }
    if (Result<platform::Path> runtime = platform::user_runtime_directory(environment_)) {
      lock_folder = *runtime;
      instance = platform::lock_instance(lock_folder);
      write_diagnostic_line(instance ? "INSTANCE_LOCK result=ok: the runtime folder " +
                                           lock_folder.string() + " holds the lock instead"
                                     : "INSTANCE_LOCK result=error: the runtime folder " +
                                           instance.error());
    } else {
      write_diagnostic_line("INSTANCE_LOCK result=error: no other folder holds the lock: " +
                            runtime.error());
    }
    if (!instance) {
      no_lock_reason_ = "the data folder cannot hold the instance lock";
    }
  }
  if (instance) {
    instance_ = std::move(*instance);
    another_copy_runs_ = !instance_->held();
  }
  if (another_copy_runs_) {
    show_running_copy_and_end(lock_folder);
  }
  if (instance_ && instance_->held()) {
    channel_folder_ = lock_folder;
  }
}

// Asks the copy serving `folder`'s channel to show its main window and ends with 0 when it did;
// otherwise says why and returns.
void Program::show_running_copy_and_end(const platform::Path& folder, platform::ChannelWait wait) {
  const Status asked = platform::ask_running_copy_to_show(folder, kRunningCopyPatience, wait);
  if (asked) {
    write_diagnostic_line(
        "INSTANCE_ALREADY_RUNNING action=show_main_window result=ok: orlu is already running; "
        "its main window is shown");
    end_process(0);
  }
  write_diagnostic_line("INSTANCE_ALREADY_RUNNING action=show_main_window result=error: " +
                        asked.error());
}

void Program::wire() {
  // The global-shortcut service: presses reach the handler on the main thread.
  shortcuts_ = required(platform::desktop::X11HotkeyService::start(
      "", [this](const platform::Shortcut& shortcut, platform::ShortcutState state) {
        gate_->dispatch([this, shortcut, state] {
          app::global_shortcut_handler(shortcut_state_, *handler_, shortcut, state);
        });
      }));
  escape_worker_ = required(app::SerialWorker::start("orlu-escape"), "");
  escape_.emplace(*shortcuts_, *escape_worker_);
  windows_.emplace(*shell_, *desktop_);
  main_.emplace(app::MainWindowDeps{.overlay = managed_.overlay,
                                    .windows = *windows_,
                                    .escape = *escape_,
                                    .monitor = &monitor_wakeup_});
  foreground_.emplace(*desktop_, platform::real_process_table());
  press_.emplace(app::HotkeyPressDeps{
      .main = *main_, .foreground = *foreground_, .controller = *managed_.controller});
  handler_.emplace(app::ShortcutHandlerDeps{
      .hotkey = managed_.hotkey,
      .events = *gate_,
      .clock = platform::real_clock(),
      .on_opening_hotkey_pressed = [this] { return app::on_opening_hotkey_pressed(*press_); }});

  // The command dispatcher.
  console_host_.emplace(
      console_status::ConsoleLogHost{.system = console_status::real_console_watcher_system(),
                                     .events = *gate_,
                                     .environment = environment_,
                                     .files = platform::real_file_system(),
                                     .probe_request = &probe_request_});
  commands_ = app::CommandContext{
      .overlay = &managed_.overlay,
      .hotkey_state = &managed_.hotkey,
      .controller = managed_.controller.get(),
      .store = managed_.store.get(),
      .main_window = &*main_,
      .shortcuts = shortcuts_.get(),
      .receiver = &managed_.receiver,
      .watcher = &managed_.watcher,
      .console_host = &*console_host_,
      .notes = &managed_.notes,
      .installation_id = &managed_.installation_id,
      .store_context = &store_context_,
      .firmware = &platform::real_firmware_source(),
      .open_link =
          [](std::string_view url, std::function<void(Status)> done) {
            platform::open_with_default_application(url, std::move(done));
          },
  };
  // The commands that read or write files run here, in arrival order, off the main thread.
  file_worker_ = required(app::SerialWorker::start("orlu-files"), "");
  app::add_dispatcher_commands(shell_->commands(), commands_, *file_worker_);
}

int Program::run() {
  return shell_->run([this](shell::Shell&) { return setup(); });
}

void Program::tear_down() {
  // Windows, tray and services go before the shell; the shortcut service's thread stops before
  // anything it calls into. The instance channel stays until the process ends (see
  // serve_later_launches).
  gate_->close();
  tray_.reset();
  file_worker_.reset();
  escape_worker_.reset();
  shortcuts_.reset();
  services_.reset();
  shell_.reset();
}

Status Program::setup() {
  start_native_overlay();
  if (Status set = set_window_icon(); !set) {
    return set;
  }
  if (Status started = start_console_watcher(); !started) {
    return started;
  }
  start_gsi_receiver();
  if (Status registered = register_opening_hotkey(); !registered) {
    return registered;
  }
  if (Status created = create_tray_icon(); !created) {
    return created;
  }
  if (Status spawned = start_process_monitor(); !spawned) {
    return spawned;
  }
  reach_window_without_tray();
  serve_later_launches();
  watch_test_control_lines();
  return {};
}

// The native overlay, when switched on: the page's event sink for its actions, then its thread
// with the overlay window. When the window cannot be set up the thread ends at once, the
// controller is no longer started, and the opening hotkey works the main window.
void Program::start_native_overlay() {
  if (managed_.controller->enabled()) {
    managed_.controller->attach_app_handle(gate_);
    (void)managed_.controller->start(managed_.store);
  }
}

// The main window's icon.
Status Program::set_window_icon() {
  const shell::AppContext& context = shell_->context();
  if (shell::Window* window = shell_->window("main"); window && context.default_icon) {
    return window->set_icon(*context.default_icon);
  }
  return {};
}

// The console-log watcher, whose poll thread lives for the process. Its waits between passes end
// early when a game-state post asks for a probe.
Status Program::start_console_watcher() {
  Result<platform::Thread> poll =
      console_status::start_console_watcher(*console_host_, managed_.watcher, [this](int periods) {
        probe_request_.wait_for(periods * console_status::kConsolePollPeriod);
        return true;
      });
  if (!poll) {
    return error("failed to spawn thread: " + poll.error());
  }
  poll->detach();
  return {};
}

// The game-state receiver; a failed bind does not stop the start.
void Program::start_gsi_receiver() {
  if (Status listening = local_gsi::start_gsi_receiver(managed_.receiver); listening) {
    write_diagnostic_line("LOCAL_GSI status=listening " +
                          gsi_address(managed_.receiver.bound_port()));
  } else {
    write_diagnostic_line("LOCAL_GSI status=bind_failed " +
                          gsi_address(gsi_port_from(environment_)));
  }
}

// The opening hotkey held in its state (the default at start).
Status Program::register_opening_hotkey() {
  app::OpeningHotkeyShortcut shortcut;
  {
    auto held = managed_.hotkey.lock();
    if (!held) {
      return error(std::string(app::kHotkeyStateUnavailable));
    }
    shortcut = (*held)->shortcut;
  }
  if (Status registered = shortcuts_->register_shortcut(shortcut); !registered) {
    // A second copy finds the hotkey held by the first: say so rather than blame another program.
    if (another_copy_runs_) {
      return error(std::string(kAlreadyRunning));
    }
    if (no_lock_reason_) {
      return error(registered.error() +
                   " (perhaps a copy of orlu this one cannot see: " + *no_lock_reason_ + ")");
    }
    return registered;
  }
  return {};
}

// The notification-area icon.
Status Program::create_tray_icon() {
  const app::TrayActions actions{
      .show_main_window_from_tray = [this] { app::show_main_window_from_tray(*main_); },
      .quit = [this](int exit_code) { shell_->quit(exit_code); }};
  auto icon = desktop::create_tray_icon({
      .id = std::string(app::kTrayIconId),
      .image = shell_->context().default_icon,
      .on_icon_event =
          [actions](const app::TrayIconEvent& event) { app::on_tray_icon_event(actions, event); },
      .on_menu_event = [actions](std::string_view item) { app::on_tray_menu_event(actions, item); },
  });
  if (!icon) {
    return Error{icon.error()};
  }
  tray_ = std::move(*icon);
  return {};
}

// The game-process monitor, whose thread lives for the process.
Status Program::start_process_monitor() {
  probe_ = std::make_unique<app::ProcessTableProbe>(platform::real_process_table());
  auto monitor = std::make_shared<app::ProcessMonitorDeps>(
      app::ProcessMonitorDeps{.overlay = managed_.overlay,
                              .processes = *probe_,
                              .foreground = *foreground_,
                              .events = *gate_,
                              .hide =
                                  [this](std::string_view source) {
                                    return app::call_on_main_thread(
                                        dispatch_to_main(), [this, source = std::string(source)] {
                                          return app::hide_main_window(*main_, source);
                                        });
                                  },
                              .own_pid = platform::current_process_id()});
  return app::spawn_dota_process_monitor(monitor, *main_->monitor);
}

// Where nothing can show the tray icon, the tray cannot open the window: show it now. A host
// that comes later still gets the icon. Either way one line says how the window is reached.
void Program::reach_window_without_tray() {
  if (desktop::tray_host_present(*tray_)) {
    write_diagnostic_line(
        std::string("TRAY_HOST status=present kind=") +
        (tray_->kind() == desktop::TrayKind::xembed ? "xembed" : "status_notifier"));
  } else {
    write_diagnostic_line(
        "TRAY_HOST status=missing action=show_main_window reason=no StatusNotifierItem watcher "
        "on the session bus and no XEmbed tray on the screen");
    app::show_main_window_from_tray(*main_);
  }
}

// The channel on which later launches ask this copy to show its main window, as the tray's
// "desktop" does. Its thread lives for the process: the show it may wait for needs the main loop.
void Program::serve_later_launches() {
  if (!channel_folder_) {
    return;
  }
  auto channel = platform::serve_instance_channel(*channel_folder_, [this] {
    return app::call_on_main_thread(dispatch_to_main(), [this] {
      app::show_main_window_from_tray(*main_);
      return Status{};
    });
  });
  if (!channel) {
    write_diagnostic_line("INSTANCE_CHANNEL result=error: " + channel.error());
    return;
  }
  channel_ = std::move(*channel);
}

// Tests only: the control lines on the pipe the test names.
void Program::watch_test_control_lines() {
  const auto control = environment_.get(kTestControlVariable);
  const auto fd = control ? parse_unsigned_decimal<unsigned>(*control) : std::nullopt;
  if (!fd) {
    return;
  }
  desktop::watch_lines(static_cast<int>(*fd), [this](std::string line) {
    on_test_control_line({.shell = *shell_,
                          .store = *managed_.store,
                          .controller = *managed_.controller,
                          .tray = tray_.get()},
                         line);
  });
}

}  // namespace

std::uint16_t gsi_port_from(const platform::Environment& environment) {
  if (const auto text = environment.get(kTestGsiPortVariable)) {
    if (const auto port = parse_unsigned_decimal<std::uint16_t>(*text)) {
      return *port;
    }
  }
  return local_gsi::kGsiPort;
}

void run() {
  // Never destroyed: the process ends from here.
  Program program(platform::real_environment());
  program.start();
  program.wire();
  const int exit_code = program.run();
  program.tear_down();
  end_process(exit_code);
}

}  // namespace orlu::program
