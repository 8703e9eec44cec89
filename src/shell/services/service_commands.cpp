/*
 * Assembles the http, updater and process services from the application context and binds them to
 * command names. create() does the steps that can fail and gathers the parts; the constructor then
 * only wires them together. Commands that have their answer on return are added directly, while
 * those that finish later go through answer_later(), which passes them a completion. The handlers
 * share one ShellServices by reference.
 */
#include "shell/services/service_commands.h"

#include "platform/net/curl_http_transport.h"
#include "platform/process_restart.h"
#include "shell/http/fetch_arguments.h"

namespace orlu::shell {

namespace {

using nlohmann::json;

// Adapts a command that reports through a completion to the command table's asynchronous form. The
// responder is copied into the completion, so the answer can be given after this call has
// returned. The command context is dropped, so a command registered this way does not learn which
// window called or what scope its grant has.
AsyncCommand answer_later(std::function<void(const json&, Completion)> command) {
  return [command = std::move(command)](const json& args, const CommandContext&,
                                        const Responder& responder) {
    command(args, [responder](Result<json> answer) {
      responder.answer(to_command_answer(std::move(answer)));
    });
  };
}

}  // namespace

Result<std::unique_ptr<ShellServices>> ShellServices::create(const AppContext& context,
                                                             EventSink& events) {
  // The scope, the program's path and the endpoint are checked before any part is built, so a
  // failure returns its error with nothing to undo.
  auto scope = scope_of_origin(context.config.service_base_url);
  if (!scope) {
    return Error{scope.error()};
  }
  auto executable = platform::current_executable_path();
  if (!executable) {
    return Error{executable.error()};
  }
  if (context.config.updater.endpoints.empty()) {
    return error("the updater has no endpoint");
  }
  Parts parts;
  parts.transport = std::make_unique<platform::CurlHttpTransport>(platform::default_curl_options());
  parts.service_scope = std::move(*scope);
  // Only the first configured endpoint is used. The check above is what makes front() valid, as
  // calling it on an empty list is undefined.
  parts.updater.endpoint = context.config.updater.endpoints.front();
  parts.updater.public_key = context.config.updater.pubkey;
  parts.updater.current_version = context.config.version;
  // The installer has to be given the path before the statement below moves it out of
  // `executable`.
  parts.installer = std::make_unique<updater::ExecutableFileInstaller>(*executable);
  parts.executable = std::move(*executable);
  return std::make_unique<ShellServices>(std::move(parts), events);
}

// Members are built in the order the class declares them, not the order of this list. The
// transport and installer must stay declared ahead of the services, which are handed the objects
// they point to; destruction then runs the other way and ends the services first. Both pointers
// are dereferenced here, so parts supplied by a caller must not leave them null.
ShellServices::ShellServices(Parts parts, EventSink& events)
    : transport_(std::move(parts.transport)),
      installer_(std::move(parts.installer)),
      http_(*transport_, std::move(parts.service_scope)),
      updater_(*transport_, std::move(parts.updater), *installer_, events),
      process_(std::move(parts.executable), std::move(parts.restarter)) {}

void add_service_commands(CommandRegistry& commands, ShellServices& services) {
  commands.add("plugin:http|fetch", [&services](const json& args, const CommandContext& call) {
    // The grant's scope decides, copied with the request so that it lives as long as the
    // request does. A grant without a scope allows nothing.
    const UrlScope granted = call.scope != nullptr ? *call.scope : UrlScope{};
    return to_command_answer(services.http().fetch(
        args, [granted](std::string_view url) { return check_url_in_scope(granted, url); },
        call.origin.window_label));
  });
  // Sending and body reading are asynchronous, while the two cancel commands below answer on
  // return.
  commands.add_async("plugin:http|fetch_send",
                     answer_later([&services](const json& args, Completion done) {
                       services.http().fetch_send(args, std::move(done));
                     }));
  commands.add_async("plugin:http|fetch_read_body",
                     answer_later([&services](const json& args, Completion done) {
                       services.http().fetch_read_body(args, std::move(done));
                     }));
  commands.add("plugin:http|fetch_cancel", [&services](const json& args, const CommandContext&) {
    return to_command_answer(services.http().fetch_cancel(args));
  });
  commands.add("plugin:http|fetch_cancel_body",
               [&services](const json& args, const CommandContext&) {
                 return to_command_answer(services.http().fetch_cancel_body(args));
               });
  commands.add_async("plugin:updater|check",
                     answer_later([&services](const json& args, Completion done) {
                       services.updater().check(args, std::move(done));
                     }));
  commands.add_async("plugin:updater|download_and_install",
                     answer_later([&services](const json& args, Completion done) {
                       services.updater().download_and_install(args, std::move(done));
                     }));
  commands.add("plugin:resources|close",
               [&services](const json& args, const CommandContext&) -> CommandAnswer {
                 auto rid = http::read_id_argument(args, "rid");
                 if (!rid) {
                   return Error{rid.error()};
                 }
                 // The id is looked up in the updater service alone. An id it cannot close, for
                 // instance one closed before, becomes an error that names the number.
                 if (!services.updater().close(*rid)) {
                   return error("no resource with id " + std::to_string(*rid));
                 }
                 // A command with nothing to report succeeds with a JSON null.
                 return nlohmann::ordered_json(nullptr);
               });
  commands.add("plugin:process|restart", [&services](const json& args, const CommandContext&) {
    return to_command_answer(services.process().restart(args));
  });
}

}  // namespace orlu::shell
