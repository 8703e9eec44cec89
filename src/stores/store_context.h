// The platform services the local stores work through; tests hand in fakes.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "platform/random.h"
#include "support/result.h"

namespace orlu::stores {

struct StoreContext {
  platform::FileSystem& files;
  const platform::Environment& environment;  // gives the application data directory
  platform::RandomSource& random;            // temporary-file names and new IDs
  const platform::Clock& clock;              // note save times
  std::uint32_t process_id;
  platform::ProcessTable& processes;  // which writers of leftover temporary files still run
};

// The real file system, environment, randomness, clock and process ID.
StoreContext real_store_context();

// Writes `content` as the whole of `target` through a temporary file in the same folder named
// from `temp_template` (its first "{}" the process ID, its second a fresh version 4 UUID),
// replacing the old file in one rename; the old file is never removed first.
Status replace_file_through_temp(const StoreContext& context, const platform::Path& target,
                                 std::string_view content, std::string_view temp_template,
                                 std::string_view no_parent_message);

// A fresh name beside `path` for a file of the store that it cannot read: the file's name,
// ".unreadable-" and a new version 4 UUID. The store keeps such a file there instead of
// overwriting what it may hold.
Result<platform::Path> unreadable_aside_path(const StoreContext& context,
                                             const platform::Path& path);

// Moves a file this store cannot read to `unreadable_aside_path`, so that the next write keeps
// what it held. Nothing to do when the file is not there.
Status keep_unreadable_file_aside(const StoreContext& context, const platform::Path& path);

// Removes the files in `folder` named by `temp_template` whose process ID is neither this
// process's nor that of a running process: what a save killed midway leaves behind. Failures
// only leave files in place.
void remove_stale_temp_files(const StoreContext& context, const platform::Path& folder,
                             std::string_view temp_template);

// `text_template` with its first "{}" replaced by `first` and its second by `second`.
std::string fill_name_template(std::string_view text_template, std::string_view first,
                               std::string_view second);

}  // namespace orlu::stores
