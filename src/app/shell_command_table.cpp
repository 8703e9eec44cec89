#include "app/shell_command_table.h"

#include <exception>
#include <string>

namespace orlu::app {
namespace {

Result<nlohmann::json> run_command(CommandContext& context, std::string_view name,
                                   const nlohmann::json& args) {
  std::optional<CommandReply> reply = dispatch_command(context, name, CommandArguments{&args});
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
}

}  // namespace

void add_dispatcher_commands(shell::CommandRegistry& commands, CommandContext& context,
                             TaskQueue& file_worker) {
  for (const CommandEntry& command : command_table()) {
    const std::string_view name = command.name;
    if (command.thread == CommandThread::main) {
      commands.add(std::string(name),
                   [&context, name](const nlohmann::json& args, const shell::CommandContext&) {
                     return run_command(context, name, args);
                   });
      continue;
    }
    commands.add_async(
        std::string(name),
        [&context, &file_worker, name](const nlohmann::json& args, const shell::CommandContext&,
                                       const shell::Responder& responder) {
          file_worker.post([&context, name, args, responder] {
            try {
              responder.answer(run_command(context, name, args));
            } catch (const std::exception& failure) {
              responder.reject(failure.what());
            }
          });
        });
  }
}

}  // namespace orlu::app
