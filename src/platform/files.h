// The file operations the program needs, one operation each, errors as the system's short text.
// Tests replace the real implementation with fakes that fail on purpose.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace orlu::platform {

using Path = std::filesystem::path;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Reads a whole regular file; fails with "file is too large" when it holds more than
  // `max_bytes`, and with "not a regular file" at once when a pipe, socket or device stands in
  // its place, so that no replaced file can block or flood the reader.
  virtual Result<std::string> read_file(const Path& path, std::size_t max_bytes) = 0;
  // Creates a folder and its missing parents; an existing folder is fine.
  virtual Status create_directories(const Path& path) = 0;
  // Creates a file that must not exist yet, writes all bytes and flushes them to disk.
  virtual Status write_new_file(const Path& path, std::string_view bytes) = 0;
  // Renames `from` to `to`, atomically replacing an existing `to`.
  virtual Status rename_replacing(const Path& from, const Path& to) = 0;
  // Removes a file; a missing file is an error.
  virtual Status remove_file(const Path& path) = 0;
  // Flushes a folder's entries to disk, so a rename inside it survives a crash.
  virtual Status sync_directory(const Path& path) = 0;
  virtual bool exists(const Path& path) = 0;
  // The names of a folder's entries, in no particular order ("." and ".." left out).
  virtual Result<std::vector<std::string>> list_folder(const Path& path) = 0;
};

// The operating system's file system.
FileSystem& real_file_system();

}  // namespace orlu::platform
