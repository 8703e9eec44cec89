// Opening a file for reading that a user or another program may have replaced: a pipe, socket
// or device in its place must neither block the open nor feed the reader without end.
#pragma once

#include <string>

#include "platform/files.h"
#include "platform/linux/unique_fd.h"

namespace orlu::platform::linux_impl {

struct OpenedForReading {
  enum class Outcome { ok, not_found, failed };
  Outcome outcome = Outcome::ok;
  unique_fd fd;            // set when ok, in blocking mode again
  std::string error_text;  // set on failure: the system's text or "not a regular file"
};

// Opens without blocking (an open of a pipe with no writer returns at once), accepts only a
// regular file, then clears the non-blocking mode for the reads that follow.
OpenedForReading open_regular_file(const Path& path);

}  // namespace orlu::platform::linux_impl
