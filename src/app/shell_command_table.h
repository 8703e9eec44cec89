// Plugs the command dispatcher into the shell's command table: every name the dispatcher knows
// is run by it on the main thread, in the order the page's calls arrive; a deferred body
// (open_product_link) answers when its work ends.
#pragma once

#include "app/command_dispatcher.h"
#include "shell/command_registry.h"

namespace orlu::app {

// Main thread, before the shell runs. `context` must outlive the shell.
void add_dispatcher_commands(shell::CommandRegistry& commands, CommandContext& context);

}  // namespace orlu::app
