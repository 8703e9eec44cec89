#include "app/shell_command_table.h"

#include <exception>
#include <string>

namespace orlu::app {

void add_dispatcher_commands(shell::CommandRegistry& commands, CommandContext& context) {
  for (const CommandEntry& command : command_table()) {
    const std::string_view name = command.name;
    commands.add(std::string(name),
                 [&context, name](const nlohmann::json& args,
                                  const shell::CommandContext&) -> Result<nlohmann::json> {
                   std::optional<CommandReply> reply =
                       dispatch_command(context, name, CommandArguments{&args});
                   if (!reply) {
                     return error("command " + std::string(name) + " not found");
                   }
                   if (!reply->ok()) {
                     return Error{reply->error()};
                   }
                   // The shell's answers are plain JSON values.
                   try {
                     return nlohmann::json(reply->value());
                   } catch (const std::exception& failure) {
                     return error(failure.what());
                   }
                 });
  }
}

}  // namespace orlu::app
