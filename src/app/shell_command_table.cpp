#include "app/shell_command_table.h"

#include <string>

namespace orlu::app {

void add_dispatcher_commands(shell::CommandRegistry& commands, CommandContext& context) {
  for (const CommandEntry& command : command_table()) {
    const std::string_view name = command.name;
    commands.add_async(std::string(name), [&context, name](const nlohmann::json& args,
                                                           const shell::CommandContext&,
                                                           const shell::Responder& responder) {
      // Passed on as it is: the records keep their member order to the page. A deferred body
      // answers later through its copy of the responder.
      const bool handled =
          dispatch_command(context, name, CommandArguments{&args},
                           [responder](CommandReply reply) { responder.answer(std::move(reply)); });
      if (!handled) {
        responder.reject("command " + std::string(name) + " not found");
      }
    });
  }
}

}  // namespace orlu::app
