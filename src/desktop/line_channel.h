// Reads text lines from a file descriptor on the UI thread's event loop.
#pragma once

#include <functional>
#include <string>

namespace orlu::desktop {

// UI thread. Calls `on_line` for each line (without its line feed) read from `fd`, on the UI
// thread, until the other end closes; then closes `fd`.
void watch_lines(int fd, std::function<void(std::string line)> on_line);

}  // namespace orlu::desktop
