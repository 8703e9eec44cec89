// Runs a fixed async function body in a window's page and hands back its JSON result.
#pragma once

#include <functional>
#include <string>

#include "shell/ui_backend.h"
#include "support/result.h"

namespace orlu::desktop {

// UI thread. `body` is the body of an async function (it may await); `done` gets its result as
// JSON text, or the page's error text, on the UI thread.
void call_page_function(shell::Window& window, const std::string& body,
                        std::function<void(Result<std::string>)> done);

}  // namespace orlu::desktop
