/*
 * Registers a handler with the shell for each entry of the dispatcher's table. Handlers of
 * main-thread commands run the dispatcher directly; the others post the call to the file worker,
 * which runs it later. Both ways end in the same helper, which answers through the responder or
 * rejects an unknown name.
 */
#include "app/shell_command_table.h"

#include <exception>
#include <string>

namespace orlu::app {
namespace {

// Runs one call and hands its answer (now, or later for a deferred body) to the page, passed on
// as it is so that records keep their member order.
void run_command(CommandContext& context, std::string_view name, CommandArguments args,
                 const shell::Responder& responder) {
  // The callback holds its own copy of the responder, so a deferred body can still answer after
  // this function has returned.
  const bool handled = dispatch_command(
      context, name, args, [responder](CommandReply reply) { responder.answer(std::move(reply)); });
  if (!handled) {
    responder.reject("command " + std::string(name) + " not found");
  }
}

}  // namespace

void add_dispatcher_commands(shell::CommandRegistry& commands, CommandContext& context,
                             TaskQueue& file_worker) {
  for (const CommandEntry& command : command_table()) {
    // The handlers keep this view, not a copy, so the table's name texts must outlive them.
    const std::string_view name = command.name;
    if (command.thread == CommandThread::main) {
      commands.add_async(std::string(name),
                         [&context, name](const nlohmann::json& args, const shell::CommandContext&,
                                          const shell::Responder& responder) {
                           run_command(context, name, CommandArguments{&args}, responder);
                         });
      // The text form is registered beside the JSON form under the same name; it passes a null
      // JSON pointer and the texts instead.
      if (reads_argument_texts(command)) {
        commands.add_text_form(
            std::string(name),
            [&context, name](const shell::ArgumentTexts& args, const shell::CommandContext&,
                             const shell::Responder& responder) {
              run_command(context, name, CommandArguments{nullptr, &args}, responder);
            });
      }
      continue;
    }
    commands.add_async(
        std::string(name),
        [&context, &file_worker, name](const nlohmann::json& args, const shell::CommandContext&,
                                       const shell::Responder& responder) {
          // Arguments and responder are copied into the task, because it runs after the handler
          // has returned and its references may be gone.
          file_worker.post([&context, name, args, responder] {
            try {
              run_command(context, name, CommandArguments{&args}, responder);
            } catch (const std::exception& failure) {
              // The worker's loop catches nothing, so the exception is turned into a rejection
              // here, and the page gets an answer.
              responder.reject(failure.what());
            }
          });
        });
  }
}

}  // namespace orlu::app
