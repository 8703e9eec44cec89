// What the program needs to know about a file that another program keeps writing: whether it is
// there, its size, and an identity that tells a replaced file from the same file grown or cut.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace orlu::platform {

// The file's birth time when the file system records one, and its device and inode number,
// which tell files apart where no birth time exists.
struct FileIdentity {
  std::uint64_t birth_time_ns = 0;  // 0 when the file system gives none
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileFacts {
  FileIdentity identity;
  std::uint64_t size = 0;
  bool is_directory = false;
};

struct FileQuery {
  enum class Outcome { found, not_found, failed };
  Outcome outcome = Outcome::failed;
  FileFacts facts;         // set when found
  std::string error_text;  // set when failed
};

// The metadata of the file at `path`, following links. "Not found" covers a missing file and a
// missing folder on its way. Safe from any thread.
FileQuery query_file(const Path& path);

// True when `path` names a directory (following links); false for files and on any failure.
bool is_existing_directory(const Path& path);

}  // namespace orlu::platform
