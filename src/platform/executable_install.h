// Putting a new program file in place of the old one in one step, after writing it piece by
// piece beside the old one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/files.h"
#include "support/result.h"

namespace orlu::platform {

// A temporary file beside the program (".<name>.update-<pid>") that a download fills, that is
// read back for checking, and that then replaces the program in one rename. The running
// program keeps its old file open, so replacing it is safe. The file is removed unless it was
// put in place. Not for use from two threads at once.
class StagedExecutable {
 public:
  // Creates the file empty, after removing the leftovers of earlier attempts: this process ID's
  // and those of processes that no longer run (see remove_staged_leftovers_beside).
  static Result<std::unique_ptr<StagedExecutable>> create_beside(const Path& target);
  ~StagedExecutable();
  StagedExecutable(const StagedExecutable&) = delete;
  StagedExecutable& operator=(const StagedExecutable&) = delete;

  Status append(std::string_view bytes);
  std::uint64_t size() const { return size_; }
  // Reads the file back from its start in pieces of at most 1 MiB, in order.
  Status read_back(const std::function<void(std::string_view piece)>& piece) const;
  // Gives the file the target's permission bits (0755 when there is no target yet), flushes
  // it, renames it over the target and flushes the folder. On failure the target is untouched.
  Status put_in_place();

  const Path& path() const { return path_; }

 private:
  StagedExecutable(Path target, Path path, int fd)
      : target_(std::move(target)), path_(std::move(path)), fd_(fd) {}

  Path target_;
  Path path_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  bool placed_ = false;
};

// Removes the ".<name>.update-<pid>" files beside `target` whose process no longer runs: what a
// download cut by a kill (a log-out, a shutdown, a crash) leaves behind. A running copy's file
// stays.
void remove_staged_leftovers_beside(const Path& target);

}  // namespace orlu::platform
