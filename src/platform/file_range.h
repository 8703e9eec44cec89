// Bounded reads of part of a file that another program may be writing meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace orlu::platform {

struct FileRange {
  enum class Outcome { ok, not_found, open_failed, seek_failed, read_failed };
  Outcome outcome = Outcome::ok;
  std::string bytes;       // set when ok
  std::string error_text;  // the system's text, set on failure
};

// Reads at most `max_bytes` bytes of the file at `path` from byte `offset` on (fewer at the end
// of the file). The file is opened without blocking and only a regular file is read, so a pipe
// or device given as the path can neither hang the caller nor feed it without end.
FileRange read_file_range(const Path& path, std::uint64_t offset, std::size_t max_bytes);

}  // namespace orlu::platform
