// Hands a link to the desktop's default application for it (the web browser for https links).
#pragma once

#include <string_view>

#include "support/result.h"

namespace orlu::platform {

// Starts "xdg-open" with the link as its one argument (an argument vector, never a shell
// command line) and returns without waiting for it; the child is reaped by a thread of its
// own. Fails with the system's text when the program cannot be started.
Status open_with_default_application(std::string_view link);

}  // namespace orlu::platform
