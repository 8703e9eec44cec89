// Process queries through /proc: whether a process still runs, and its image file name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orlu::platform::desktop {

// False when the process is gone or a zombie.
bool process_is_running(std::uint32_t pid);

// The file name of the process's executable; for a program run by Wine (whose executable is a
// Wine loader) the Windows image name the loader gives the process. None when unreadable.
std::optional<std::string> process_image_name(std::uint32_t pid);

}  // namespace orlu::platform::desktop
