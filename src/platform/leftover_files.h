// Files that a writer names by its process ID and removes when it is done: a writer killed
// midway leaves its file behind for good. These helpers find and remove such leftovers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/files.h"
#include "platform/processes.h"

namespace orlu::platform {

// The writer's process ID a file name carries; none when the name is not such a file.
using LeftoverProcessOf = std::function<std::optional<std::uint32_t>(std::string_view name)>;

// The process ID in `name` when it is exactly `prefix`, decimal digits and `suffix`.
std::optional<std::uint32_t> process_id_between(std::string_view name, std::string_view prefix,
                                                std::string_view suffix);

// Removes the files in `folder` whose writer `process_of` names is neither `own_pid` nor a
// running process. The folder is listed before the processes, so a file is judged only by
// processes that ran after it was made. Nothing is removed when the process list cannot be
// read; other failures only leave a file in place.
void remove_leftovers_of_ended_processes(FileSystem& files, ProcessTable& processes,
                                         std::uint32_t own_pid, const Path& folder,
                                         const LeftoverProcessOf& process_of);

}  // namespace orlu::platform
