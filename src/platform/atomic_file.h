// Whole-file replacement that never leaves a moment without a complete file.
#pragma once

#include <string_view>

#include "platform/files.h"

namespace orlu::platform {

// Writes `content` to `temp_name` in the target's folder (created when missing), flushes it,
// renames it over `target` and flushes the folder. The old file stays untouched until the
// rename replaces it in one step; on any failure the temporary file is removed and the error
// returned. `no_parent_message` is the error for a target without a parent folder.
Status replace_file_atomically(FileSystem& fs, const Path& target, std::string_view content,
                               std::string_view temp_name, std::string_view no_parent_message);

}  // namespace orlu::platform
