// The services behind the page's http, updater, resources|close and process|restart commands,
// and their registration in the shell's command table.
#pragma once

#include <memory>

#include "platform/http_transport.h"
#include "shell/app_context.h"
#include "shell/command_registry.h"
#include "shell/http/http_service.h"
#include "shell/updater/process_commands.h"
#include "shell/updater/updater_service.h"
#include "shell/url_scope.h"
#include "support/event_sink.h"
#include "support/result.h"

namespace orlu::shell {

class ShellServices {
 public:
  struct Parts {
    std::unique_ptr<platform::HttpTransport> transport;
    UrlScope service_scope;  // the scope of fetches that come without a grant's own
    updater::UpdaterSettings updater;
    std::unique_ptr<updater::ExecutableInstaller> installer;
    platform::Path executable;  // what process|restart runs
    updater::Restarter restarter = platform::restart_process;
  };

  // Main thread, at start-up (the program's file is recorded now, before an update can
  // replace it): curl with verified TLS (plus the ORLU_HTTP_CA_FILE build setting), the scope
  // of the service base address, the configured updater endpoint and key, installs in place
  // of this program. `events` carries the download progress and must outlive the services.
  static Result<std::unique_ptr<ShellServices>> create(const AppContext& context,
                                                       EventSink& events);
  ShellServices(Parts parts, EventSink& events);

  http::HttpService& http() { return http_; }
  updater::UpdaterService& updater() { return updater_; }
  updater::ProcessCommands& process() { return process_; }

 private:
  std::unique_ptr<platform::HttpTransport> transport_;
  std::unique_ptr<updater::ExecutableInstaller> installer_;
  http::HttpService http_;
  updater::UpdaterService updater_;
  updater::ProcessCommands process_;
};

// Main thread, before the shell runs. Registers "plugin:http|fetch", "|fetch_send",
// "|fetch_read_body", "|fetch_cancel", "|fetch_cancel_body", "plugin:updater|check",
// "|download_and_install", "plugin:resources|close" (an update offer) and
// "plugin:process|restart". `services` must stay alive while the shell runs; destroy them
// before the shell, whose event sink and dispatch queue their workers use until joined.
void add_service_commands(CommandRegistry& commands, ShellServices& services);

}  // namespace orlu::shell
