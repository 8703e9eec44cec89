// Running the program anew in place of the current process.
#pragma once

#include "platform/files.h"
#include "support/result.h"

namespace orlu::platform {

// The running program's file. Read it at start-up: once an update has replaced the file, the
// system names the old one as deleted.
Result<Path> current_executable_path();

// Replaces the process with a new run of `executable` with the same arguments and the user's
// environment (without the program's own variables, which the new run sets again).
// Every descriptor above the standard error is marked close-on-exec first, so the new run
// inherits no socket or file of this one. Returns only when that fails.
Status restart_process(const Path& executable);

}  // namespace orlu::platform
