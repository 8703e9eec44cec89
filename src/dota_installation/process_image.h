// The image file name of a process, which the game-process test looks at.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/processes.h"

namespace orlu::dota {

// The file name of the process's executable; for a program run by Wine (whose executable is a
// Wine loader), or when the executable may not be queried, the file name of the program its
// command line names first (a Windows path under Wine). None when the process is gone.
std::optional<std::string> process_image_name(platform::ProcessTable& processes, std::uint32_t pid);

}  // namespace orlu::dota
