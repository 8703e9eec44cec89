// Hands a link to the desktop's default application for it (the web browser for https links).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace orlu::platform {

// Receives the outcome of one opening, exactly once.
using OpenLinkDone = std::function<void(Status)>;

// Starts "xdg-open" with the link as its one argument (an argument vector, never a shell
// command line) and the user's environment (child_environment.h), and returns without
// waiting. `done` hears the outcome: at once with the system's text when the helper cannot
// start; otherwise from a thread of its own that waits for the helper and ends with it, as
// success for exit status 0 and as a failure for anything else.
void open_with_default_application(std::string_view link, OpenLinkDone done);

// As above with another helper program, looked up on PATH (for tests).
void open_with_helper(const std::string& helper, std::string_view link, OpenLinkDone done);

}  // namespace orlu::platform
