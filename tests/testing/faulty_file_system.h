// The real file system with chosen operations made to fail, for fault-injection tests.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/files.h"

namespace orlu::testing {

// Checking for existence and listing a folder have no value here, so they cannot be made to fail.
enum class FileOp { read, create_directories, write_new, rename, remove, sync_directory };

// Each call looks in `failing` anew, so a test can switch a failure on or off between calls.
// Operations not named there act on real files. Of the injected failures, write_new is the one
// that touches the disk; the others return before the real call.
class FaultyFileSystem : public platform::FileSystem {
 public:
  std::set<FileOp> failing;
  std::string failure_text = "injected failure";
  // Both counters go up before the check for failure, so they count attempts, failed ones
  // included.
  int renames = 0;
  int writes = 0;

  Result<std::string> read_file(const platform::Path& path, std::size_t max_bytes) override {
    if (failing.count(FileOp::read))
      return error(failure_text);
    return real().read_file(path, max_bytes);
  }
  Status create_directories(const platform::Path& path) override {
    if (failing.count(FileOp::create_directories))
      return error(failure_text);
    return real().create_directories(path);
  }
  Status write_new_file(const platform::Path& path, std::string_view bytes) override {
    ++writes;
    if (failing.count(FileOp::write_new)) {
      // Fail like a full disk: the file was created, part of it written.
      (void)real().write_new_file(path, bytes.substr(0, bytes.size() / 2));
      // The result of the half write is ignored, so the caller gets failure_text whether or not it
      // worked. Of 5 bytes 2 are passed on, of 1 byte none.
      return error(failure_text);
    }
    return real().write_new_file(path, bytes);
  }
  Status rename_replacing(const platform::Path& from, const platform::Path& to) override {
    ++renames;
    if (failing.count(FileOp::rename))
      return error(failure_text);
    return real().rename_replacing(from, to);
  }
  Status remove_file(const platform::Path& path) override {
    if (failing.count(FileOp::remove))
      return error(failure_text);
    return real().remove_file(path);
  }
  Status sync_directory(const platform::Path& path) override {
    if (failing.count(FileOp::sync_directory))
      return error(failure_text);
    return real().sync_directory(path);
  }
  bool exists(const platform::Path& path) override { return real().exists(path); }
  Result<std::vector<std::string>> list_folder(const platform::Path& path) override {
    return real().list_folder(path);
  }

 private:
  static platform::FileSystem& real() { return platform::real_file_system(); }
};

}  // namespace orlu::testing
