// Plugs the command dispatcher into the shell's command table: every name the dispatcher knows
// is answered by it, in the order the page's calls arrive: on the main thread, or, for the
// commands that read or write files, on `file_worker`, answering the page when done; a
// deferred body (open_product_link) answers when its work ends. A main-thread command that
// reads the overlay view-model also takes its arguments as the texts the bridge kept.
#pragma once

#include "app/command_dispatcher.h"
#include "app/serial_worker.h"
#include "shell/command_registry.h"

namespace orlu::app {

// Main thread, before the shell runs. `context` and `file_worker` must outlive the shell's run.
void add_dispatcher_commands(shell::CommandRegistry& commands, CommandContext& context,
                             TaskQueue& file_worker);

}  // namespace orlu::app
