#include "program/startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/command_dispatcher.h"
#include "app/dota_process_monitor.h"
#include "app/escape_shortcut.h"
#include "app/main_thread_call.h"
#include "app/main_window_over_game.h"
#include "app/opening_hotkey.h"
#include "app/overlay_state.h"
#include "app/process_probe.h"
#include "app/serial_worker.h"
#include "app/shell_command_table.h"
#include "app/shortcut_handler.h"
#include "app/tray_events.h"
#include "console_status/console_log_poll.h"
#include "console_status/console_log_system.h"
#include "console_status/probe_request.h"
#include "desktop/ewmh_foreground.h"
#include "desktop/gtk_backend.h"
#include "desktop/gtk_main_window.h"
#include "desktop/line_channel.h"
#include "desktop/page_script.h"
#include "desktop/tray_icon.h"
#include "local_gsi/receiver.h"
#include "native_overlay/controller/native_overlay_controller.h"
#include "native_overlay/window/x11_overlay_runner.h"
#include "platform/clock.h"
#include "platform/desktop/x11_desktop.h"
#include "platform/desktop/x11_hotkeys.h"
#include "platform/firmware.h"
#include "platform/instance_channel.h"
#include "platform/instance_lock.h"
#include "platform/net/curl_http_transport.h"
#include "platform/open_link.h"
#include "platform/processes.h"
#include "shell/embedded_page_files.h"
#include "shell/services/service_commands.h"
#include "shell/shell.h"
#include "stores/installation_id.h"
#include "stores/player_notes.h"
#include "support/decimal.h"
#include "support/diagnostics.h"

namespace orlu::app {
namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr std::string_view kAlreadyRunning = "orlu is already running";
// How long a second launch waits for the running copy to come up and answer.
constexpr std::chrono::seconds kRunningCopyPatience{5};

// The objects the shell manages for the life of the process, constructed in this order.
struct ManagedState {
  explicit ManagedState(local_gsi::GsiReceiverOptions receiver_options,
                        std::shared_ptr<native_overlay::NativeOverlayStore> overlay_store,
                        std::shared_ptr<native_overlay::NativeOverlayController> overlay_controller)
      : receiver(receiver_options),
        store(std::move(overlay_store)),
        controller(std::move(overlay_controller)) {}

  OverlayStateGuard overlay;
  OpeningHotkeyGuard hotkey;
  stores::InstallationIdState installation_id;
  stores::PlayerNotesState notes;
  console_status::ConsoleLogWatcherCell watcher;
  local_gsi::LocalGsiReceiver receiver;
  std::shared_ptr<native_overlay::NativeOverlayStore> store;
  std::shared_ptr<native_overlay::NativeOverlayController> controller;
};

// The way from background threads to the main thread that stays safe once the shell is gone:
// tasks given after close() are dropped unrun.
class MainThreadGate {
 public:
  explicit MainThreadGate(shell::Shell& shell) : shell_(&shell) {}
  void dispatch(std::function<void()> task) {
    const std::lock_guard held(mutex_);
    if (shell_ != nullptr) {
      shell_->dispatch(std::move(task));
    }
  }
  void close() {
    const std::lock_guard held(mutex_);
    shell_ = nullptr;
  }

 private:
  std::mutex mutex_;
  shell::Shell* shell_;
};

[[noreturn]] void end_process(int exit_code) {
  std::fflush(nullptr);
  // Detached threads (the console poll, the game-process monitor) run until the very end and
  // still use the managed objects, so nothing is destroyed behind them.
  std::_Exit(exit_code);
}

[[noreturn]] void fail_start(const std::string& line) {
  write_diagnostic_line(line);
  end_process(kStartupFailed);
}

// Everything the setup hook and the handlers reach, alive until the process ends.
struct Program {
  ManagedState& managed;
  shell::Shell& shell;
  std::shared_ptr<MainThreadGate> gate;
  platform::GlobalShortcutService& shortcuts;
  MainWindowDeps& main;
  ForegroundQuery& foreground;
  console_status::ConsoleLogHost& console_host;
  std::shared_ptr<EventSink> events;
  const platform::Environment& environment;
  std::unique_ptr<desktop::TrayIcon> tray;
  std::unique_ptr<ProcessTableProbe> probe;
  // Another copy of the program holds the data folder's instance lock.
  bool another_copy_runs = false;
  // Where this copy, holding the lock, serves the channel later launches reach it by; none
  // when it does not hold the lock.
  std::optional<platform::Path> channel_folder;
  std::unique_ptr<platform::InstanceChannel> channel;
};

// The channel on which later launches ask this copy to show its main window, as the tray's
// "desktop" does. Its thread lives for the process: the show it may wait for needs the main loop.
void serve_later_launches(Program& program) {
  if (!program.channel_folder) {
    return;
  }
  std::shared_ptr<MainThreadGate> gate = program.gate;
  MainWindowDeps* main = &program.main;
  auto channel = platform::serve_instance_channel(*program.channel_folder, [gate, main] {
    return call_on_main_thread(
        [gate](std::function<void()> task) { gate->dispatch(std::move(task)); },
        [main] {
          show_main_window_from_tray(*main);
          return Status{};
        });
  });
  if (!channel) {
    write_diagnostic_line("INSTANCE_CHANNEL result=error: " + channel.error());
    return;
  }
  program.channel = std::move(*channel);
}

std::string gsi_address(std::uint16_t port) {
  return "address=127.0.0.1:" + std::to_string(port);
}

// The overlay state the store holds, as the end-to-end test reads it back: its revision and
// lifecycle, its rows, how many of them carry a verified identity and how many a note, and the
// draft of the note being edited (a JSON text, null when none is).
std::string overlay_state_line(const native_overlay::NativeOverlayStore::Snapshot& state) {
  if (!state) {
    return "TEST_OVERLAY_STATE none";
  }
  std::size_t rows = 0;
  std::size_t verified = 0;
  std::size_t notes = 0;
  nlohmann::json draft = nullptr;
  for (const auto* team : {&state->radiant, &state->dire}) {
    for (const native_overlay::NativePlayerRow& row : *team) {
      ++rows;
      verified += row.identity_verified && row.dota_id ? 1U : 0U;
      notes += row.note.empty() ? 0U : 1U;
      if (row.note_editing) {
        draft = row.note_draft;
      }
    }
  }
  const std::string_view lifecycle = native_overlay::json_enum_texts(
      std::type_identity<native_overlay::NativeOverlayLifecycleState>{})[static_cast<std::size_t>(
      state->lifecycle.state)];
  return "TEST_OVERLAY_STATE revision=" + std::to_string(state->revision) +
         " lifecycle=" + std::string(lifecycle) + " rows=" + std::to_string(rows) +
         " verified=" + std::to_string(verified) + " notes=" + std::to_string(notes) +
         " draft=" + draft.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Control lines of the end-to-end test: read back the game state through the page's own
// bridge, read back the overlay state the store holds and the overlay's hit map (answered by
// the overlay thread after its next paint), and choose a tray menu item as a click would.
void on_test_control_line(Program& program, const std::string& line) {
  if (line == "page get_local_gsi_snapshot") {
    shell::Window* window = program.shell.window("main");
    if (window == nullptr) {
      write_diagnostic_line("TEST_PAGE_ANSWER error=main window unavailable");
      return;
    }
    desktop::call_page_function(
        *window,
        "if (!window.__orluBridge) throw new Error('bridge missing');\n"
        "return await window.__orluBridge.invoke('get_local_gsi_snapshot', {});",
        [](Result<std::string> answer) {
          write_diagnostic_line(answer ? "TEST_PAGE_ANSWER ok=" + *answer
                                       : "TEST_PAGE_ANSWER error=" + answer.error());
        });
  } else if (line == "overlay-state") {
    write_diagnostic_line(overlay_state_line(program.managed.store->snapshot()));
  } else if (line == "overlay-hits") {
    if (!program.managed.controller->request_hit_report()) {
      write_diagnostic_line("TEST_OVERLAY_HITS none");
    }
  } else if (line.starts_with("tray-menu ") && program.tray) {
    (void)program.tray->activate_menu_item_for_test(line.substr(10));
  }
}

Status setup_app(Program& program) {
  ManagedState& managed = program.managed;
  // 1. The native overlay, when switched on: the page's event sink for its actions, then its
  // thread with the overlay window. When the window cannot be set up the thread ends at once,
  // the controller is no longer started, and the opening hotkey works the main window.
  if (managed.controller->enabled()) {
    managed.controller->attach_app_handle(program.events);
    (void)managed.controller->start(managed.store);
  }

  // 2. The main window's icon.
  const shell::AppContext& context = program.shell.context();
  if (shell::Window* window = program.shell.window("main"); window && context.default_icon) {
    if (Status set = window->set_icon(*context.default_icon); !set) {
      return set;
    }
  }

  // 3. The console-log watcher, whose poll thread lives for the process.
  // Its waits between passes end early when a game-state post asks for a probe.
  console_status::ProbeRequest* probe_request = program.console_host.probe_request;
  Result<platform::Thread> poll = console_status::start_console_watcher(
      program.console_host, managed.watcher, [probe_request](int periods) {
        probe_request->wait_for(periods * console_status::kConsolePollPeriod);
        return true;
      });
  if (!poll) {
    return error("failed to spawn thread: " + poll.error());
  }
  poll->detach();

  // 4. The game-state receiver; a failed bind does not stop the start.
  if (Status listening = local_gsi::start_gsi_receiver(managed.receiver); listening) {
    write_diagnostic_line("LOCAL_GSI status=listening " +
                          gsi_address(managed.receiver.bound_port()));
  } else {
    write_diagnostic_line("LOCAL_GSI status=bind_failed " +
                          gsi_address(gsi_port_from(program.environment)));
  }

  // 5. The opening hotkey held in its state (the default at start).
  OpeningHotkeyShortcut shortcut;
  {
    auto held = managed.hotkey.lock();
    if (!held) {
      return error(std::string(kHotkeyStateUnavailable));
    }
    shortcut = (*held)->shortcut;
  }
  if (Status registered = program.shortcuts.register_shortcut(shortcut); !registered) {
    // A second copy finds the hotkey held by the first: say so rather than blame another program.
    return program.another_copy_runs ? error(std::string(kAlreadyRunning)) : registered;
  }

  // 6. The notification-area icon.
  desktop::TrayIconOptions tray;
  tray.id = std::string(kTrayIconId);
  tray.image = context.default_icon;
  const TrayActions actions{[&program] { show_main_window_from_tray(program.main); },
                            [&program](int exit_code) { program.shell.quit(exit_code); }};
  tray.on_icon_event = [actions](const TrayIconEvent& event) {
    on_tray_icon_event(actions, event);
  };
  tray.on_menu_event = [actions](std::string_view item) { on_tray_menu_event(actions, item); };
  auto icon = desktop::create_tray_icon(std::move(tray));
  if (!icon) {
    return Error{icon.error()};
  }
  program.tray = std::move(*icon);

  // 7. The game-process monitor.
  program.probe = std::make_unique<ProcessTableProbe>(platform::real_process_table());
  std::shared_ptr<MainThreadGate> gate = program.gate;
  MainWindowDeps* main = &program.main;
  auto monitor = std::make_shared<ProcessMonitorDeps>(ProcessMonitorDeps{
      managed.overlay, *program.probe, program.foreground, *program.events,
      [gate, main](std::string_view source) {
        return call_on_main_thread(
            [gate](std::function<void()> task) { gate->dispatch(std::move(task)); },
            [main, source = std::string(source)] { return hide_main_window(*main, source); });
      },
      platform::current_process_id()});
  if (Status spawned = spawn_dota_process_monitor(monitor, *program.main.monitor); !spawned) {
    return spawned;
  }

  // Where nothing can show the tray icon, the tray cannot open the window: show it now. A host
  // that comes later still gets the icon. Either way one line says how the window is reached.
  if (desktop::tray_host_present()) {
    write_diagnostic_line(
        std::string("TRAY_HOST status=present kind=") +
        (program.tray->kind() == desktop::TrayKind::xembed ? "xembed" : "status_notifier"));
  } else {
    write_diagnostic_line(
        "TRAY_HOST status=missing action=show_main_window reason=no StatusNotifierItem watcher "
        "on the session bus and no XEmbed tray on the screen");
    show_main_window_from_tray(program.main);
  }
  serve_later_launches(program);

  if (const auto control = program.environment.get(kTestControlVariable)) {
    if (const auto fd = parse_unsigned_decimal<unsigned>(*control)) {
      desktop::watch_lines(static_cast<int>(*fd),
                           [&program](std::string line) { on_test_control_line(program, line); });
    }
  }
  return {};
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
  const platform::Environment& environment = platform::real_environment();

  // The overlay store and controller (with the X11 overlay window on $DISPLAY for its thread),
  // then the managed objects in their order.
  auto store = std::make_shared<native_overlay::NativeOverlayStore>();
  std::shared_ptr<native_overlay::NativeOverlayController> controller =
      native_overlay::create_native_overlay_controller(
          environment, native_overlay::x11_overlay_window_runner(""),
          std::make_shared<platform::CurlHttpTransport>(platform::default_curl_options()));
  // A stored game-state post asks the console watcher to look for the game at once.
  console_status::ProbeRequest probe_request;
  local_gsi::GsiReceiverOptions receiver_options;
  receiver_options.port = gsi_port_from(environment);
  receiver_options.on_stored_post = [&probe_request] {
    (void)probe_request.request(platform::real_clock().steady_now());
  };
  ManagedState managed(receiver_options, store, controller);
  ShortcutHandlerState shortcut_state;

  // The compiled-in context, built on a thread of its own with an 8 MiB stack.
  std::optional<shell::AppContext> context;
  std::string context_failure;
  {
    Result<platform::Thread> builder =
        platform::spawn_thread("orlu-app-context", kContextThreadStack, [&] {
          try {
            Result<shell::AppContext> built =
                shell::build_app_context(shell::embedded_page_files());
            if (built) {
              context = std::move(*built);
            } else {
              context_failure = built.error();
            }
          } catch (const std::exception& failure) {
            context_failure = failure.what();
          }
        });
    if (!builder) {
      fail_start("unable to create thread with 8MiB stack: " + builder.error());
    }
    builder->join();
  }
  if (!context) {
    fail_start("generated application context failed during creation: " + context_failure);
  }

  // The shell with its backend and services.
  Result<platform::Path> data_directory = platform::application_data_directory(environment);
  if (!data_directory) {
    fail_start("error while running orlu: " + data_directory.error());
  }
  // Taken before any key is grabbed and held until the process ends. Without a lock file (an
  // unwritable folder) the program runs as before; the lock only names the other holder.
  Result<std::unique_ptr<platform::InstanceLock>> instance =
      platform::lock_instance(*data_directory);
  const bool another_copy_runs = instance && !(*instance)->held();
  // A second launch brings up the running copy's window and ends; one that cannot reach that
  // copy goes on and finds out from the hotkey it holds.
  if (another_copy_runs) {
    const Status asked = platform::ask_running_copy_to_show(*data_directory, kRunningCopyPatience);
    if (asked) {
      write_diagnostic_line(
          "INSTANCE_ALREADY_RUNNING action=show_main_window result=ok: orlu is already running; "
          "its main window is shown");
      end_process(0);
    }
    write_diagnostic_line("INSTANCE_ALREADY_RUNNING action=show_main_window result=error: " +
                          asked.error());
  }
  std::optional<platform::Path> channel_folder;
  if (instance && (*instance)->held()) {
    channel_folder = *data_directory;
  }
  auto backend = desktop::create_gtk_backend({*data_directory});
  if (!backend) {
    fail_start("error while running orlu: " + backend.error());
  }
  auto created = shell::Shell::create(std::move(*context), std::move(*backend));
  if (!created) {
    fail_start("error while running orlu: " + created.error());
  }
  std::unique_ptr<shell::Shell> shell = std::move(*created);
  auto services = shell::ShellServices::create(shell->context(), *shell);
  if (!services) {
    fail_start("error while running orlu: " + services.error());
  }
  shell::add_service_commands(shell->commands(), **services);
  shell->on_page_replaced(
      [&services](const std::string& label) { (*services)->http().cancel_page(label); });
  auto desktop = platform::desktop::X11Desktop::connect("");
  if (!desktop) {
    fail_start("error while running orlu: " + desktop.error());
  }
  auto gate = std::make_shared<MainThreadGate>(*shell);
  std::shared_ptr<EventSink> events = shell->event_sink();

  // The global-shortcut service: presses reach the handler on the main thread.
  std::function<void(const platform::Shortcut&, platform::ShortcutState)> on_shortcut;
  auto shortcuts = platform::desktop::X11HotkeyService::start(
      "", [gate, &on_shortcut](const platform::Shortcut& shortcut, platform::ShortcutState state) {
        gate->dispatch([&on_shortcut, shortcut, state] { on_shortcut(shortcut, state); });
      });
  if (!shortcuts) {
    fail_start("error while running orlu: " + shortcuts.error());
  }
  auto escape_worker = SerialWorker::start("orlu-escape");
  if (!escape_worker) {
    fail_start(escape_worker.error());
  }
  EscapeShortcutRequests escape(**shortcuts, **escape_worker);
  desktop::GtkMainWindowLocator windows(*shell, **desktop);
  MonitorWakeup monitor_wakeup;
  MainWindowDeps main{managed.overlay, windows, escape, &monitor_wakeup};
  desktop::EwmhForegroundQuery foreground(**desktop, platform::real_process_table());
  HotkeyPressDeps press{main, foreground, *managed.controller};
  ShortcutHandlerDeps handler{managed.hotkey, *events, platform::real_clock(),
                              [&press] { return on_opening_hotkey_pressed(press); }};
  on_shortcut = [&shortcut_state, &handler](const platform::Shortcut& shortcut,
                                            platform::ShortcutState state) {
    global_shortcut_handler(shortcut_state, handler, shortcut, state);
  };

  // The command dispatcher.
  console_status::ConsoleLogHost console_host{console_status::real_console_watcher_system(),
                                              *events, environment, platform::real_file_system(),
                                              &probe_request};
  const stores::StoreContext store_context = stores::real_store_context();
  CommandContext commands;
  commands.overlay = &managed.overlay;
  commands.hotkey_state = &managed.hotkey;
  commands.controller = managed.controller.get();
  commands.store = managed.store.get();
  commands.main_window = &main;
  commands.shortcuts = shortcuts->get();
  commands.receiver = &managed.receiver;
  commands.watcher = &managed.watcher;
  commands.console_host = &console_host;
  commands.notes = &managed.notes;
  commands.installation_id = &managed.installation_id;
  commands.store_context = &store_context;
  commands.firmware = &platform::real_firmware_source();
  commands.open_link = [](std::string_view url, std::function<void(Status)> done) {
    platform::open_with_default_application(url, std::move(done));
  };
  // The commands that read or write files run here, in arrival order, off the main thread.
  auto file_worker = SerialWorker::start("orlu-files");
  if (!file_worker) {
    fail_start(file_worker.error());
  }
  add_dispatcher_commands(shell->commands(), commands, **file_worker);

  Program program{managed,        *shell, gate,        **shortcuts, main,    foreground,
                  console_host,   events, environment, nullptr,     nullptr, another_copy_runs,
                  channel_folder, nullptr};
  const int exit_code = shell->run([&program](shell::Shell&) { return setup_app(program); });

  // Windows, tray and services go before the shell; the shortcut service's thread stops before
  // anything it calls into. The instance channel stays until the process ends (see above).
  gate->close();
  program.tray.reset();
  file_worker->reset();
  escape_worker->reset();
  shortcuts->reset();
  services->reset();
  shell.reset();
  end_process(exit_code);
}

}  // namespace orlu::app
