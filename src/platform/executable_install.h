// Putting a new program file in place of the old one in one step.
#pragma once

#include <string_view>

#include "platform/files.h"

namespace orlu::platform {

// Writes `bytes` to a temporary file beside `target`, flushes it, makes it a program
// (rwxr-xr-x), renames it over `target` and flushes the folder. The running program keeps its
// old file open, so replacing it is safe. On any failure the target is untouched and the
// temporary file removed.
Status replace_executable_atomically(FileSystem& fs, const Path& target, std::string_view bytes);
// The same on the real file system.
Status replace_executable_atomically(const Path& target, std::string_view bytes);

}  // namespace orlu::platform
