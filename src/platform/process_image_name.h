// The image file name of one process, as the game-process test wants it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/processes.h"

namespace orlu::platform {

// The file name of the process's image; for a program run by Wine (whose image is a Wine
// loader) the Windows image name the loader gives the process as its command name. None when
// the process is gone or may not be queried.
std::optional<std::string> process_image_name(ProcessTable& processes, std::uint32_t pid);

}  // namespace orlu::platform
