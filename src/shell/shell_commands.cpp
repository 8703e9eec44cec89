// The shell's own commands that the page uses. Each is checked against the access table by
// the command table before it runs.
#include "shell/shell.h"

namespace orlu::shell {
namespace {

using nlohmann::json;

// A missing, non-string or badly formed name all give the same error, so callers need no checks of
// their own before using the result.
Result<std::string> event_argument(const json& args) {
  const auto event = args.find("event");
  if (event == args.end() || !event->is_string()) {
    return error("invalid event name");
  }
  std::string name = event->get<std::string>();
  if (!is_event_name(name)) {
    return error("invalid event name");
  }
  return name;
}

// The window a window command acts on: the "label" argument, else the calling window.
Result<Window*> target_window(Shell& shell, const json& args, const CommandContext& context) {
  std::string label = context.origin.window_label;
  // An explicit null counts as no label, so {"label": null} acts on the calling window. A label of
  // another type, such as 5, is refused and does not fall back to the caller.
  if (const auto given = args.find("label"); given != args.end() && !given->is_null()) {
    if (!given->is_string()) {
      return error("invalid window label");
    }
    label = given->get<std::string>();
  }
  Window* found = shell.window(label);
  if (found == nullptr) {
    return error(label == "main" ? std::string("main window unavailable")
                                 : "window not found: " + label);
  }
  return found;
}

using WindowOperation = Status (Window::*)();

// Makes one handler for any Window method that takes nothing and returns a Status. The window is
// looked up at each call and not at registration, because the commands are registered in the
// shell's constructor, before a window exists.
SyncCommand window_command(Shell& shell, WindowOperation operation) {
  return [&shell, operation](const json& args, const CommandContext& context) -> CommandAnswer {
    auto target = target_window(shell, args, context);
    if (!target) {
      return Error{target.error()};
    }
    const Status status = ((*target)->*operation)();
    if (!status) {
      return Error{status.error()};
    }
    return nlohmann::ordered_json(nullptr);
  };
}

// The text is copied into the handler at registration, so later calls answer with the value it had
// then.
SyncCommand constant_text(std::string text) {
  return [text = std::move(text)](const json&, const CommandContext&) -> CommandAnswer {
    return nlohmann::ordered_json(text);
  };
}

}  // namespace

// Runs inside the shell's constructor, so the body uses only its context and command table. The
// handlers keep a reference to the shell, which owns the table that holds them.
void add_shell_commands(Shell& shell) {
  CommandRegistry& commands = shell.commands();
  const AppContext& context = shell.context();
  // Listeners are kept per calling window; the page's handler number stays on its side.
  commands.add(
      "plugin:event|listen",
      [&shell](const json& args, const CommandContext& call) -> CommandAnswer {
        auto event = event_argument(args);
        if (!event) {
          return Error{event.error()};
        }
        // The number returned here is the "eventId" that unlisten expects.
        return nlohmann::ordered_json(shell.listen(call.origin.window_label, std::move(*event)));
      });
  commands.add("plugin:event|unlisten",
               [&shell](const json& args, const CommandContext& call) -> CommandAnswer {
                 auto event = event_argument(args);
                 const auto id = args.find("eventId");
                 // Any bad argument gives one common message, in place of the error from
                 // event_argument(). The id must be a non-negative JSON integer: -1, 1.5 and "3"
                 // are refused before get() converts it.
                 if (!event || id == args.end() || !id->is_number_unsigned()) {
                   return error("invalid arguments: event and eventId are required");
                 }
                 // The id is looked up under the calling window's label, so a page cannot name
                 // another window's subscription.
                 shell.unlisten(call.origin.window_label, *event, id->get<std::uint64_t>());
                 return nlohmann::ordered_json(nullptr);
               });
  commands.add("plugin:app|name", constant_text(context.package.name));
  commands.add("plugin:app|version", constant_text(context.config.version));
  commands.add("plugin:app|identifier", constant_text(context.config.identifier));
  commands.add("plugin:app|shell_version", constant_text(std::string(kShellVersion)));
  // Window::hide is virtual, so the call through the member pointer reaches the backend's own
  // implementation.
  commands.add("plugin:window|hide", window_command(shell, &Window::hide));
  commands.add("plugin:window|minimize", window_command(shell, &Window::minimize));
}

}  // namespace orlu::shell
