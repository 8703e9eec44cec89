#include "app/shell_command_table.h"

#include <string>

namespace orlu::app {

void add_dispatcher_commands(shell::CommandRegistry& commands, CommandContext& context) {
  for (const CommandEntry& command : command_table()) {
    const std::string_view name = command.name;
    commands.add(std::string(name),
                 [&context, name](const nlohmann::json& args,
                                  const shell::CommandContext&) -> shell::CommandAnswer {
                   std::optional<CommandReply> reply =
                       dispatch_command(context, name, CommandArguments{&args});
                   if (!reply) {
                     return error("command " + std::string(name) + " not found");
                   }
                   // Passed on as it is: the records keep their member order to the page.
                   return std::move(*reply);
                 });
  }
}

}  // namespace orlu::app
