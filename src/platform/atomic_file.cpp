/*
 * Replaces a file through a temporary sibling that is renamed over it once it is completely
 * written.
 */
#include "platform/atomic_file.h"

#include <string>

namespace orlu::platform {

Status replace_file_atomically(FileSystem& fs, const Path& target, std::string_view content,
                               std::string_view temp_name, std::string_view no_parent_message) {
  const Path parent = target.parent_path();
  if (parent.empty()) {
    return error(std::string(no_parent_message));
  }
  if (Status made = fs.create_directories(parent); !made) {
    return made;
  }
  // It shares the target's folder because a rename is atomic only within one filesystem.
  const Path temp = parent / std::string(temp_name);
  if (Status written = fs.write_new_file(temp, content); !written) {
    // The write can fail before or after the file appears, so its presence is checked first.
    if (fs.exists(temp)) {
      (void)fs.remove_file(temp);
    }
    return written;
  }
  if (Status moved = fs.rename_replacing(temp, target); !moved) {
    (void)fs.remove_file(temp);
    return moved;
  }
  // The new file is in place; a failed folder flush only weakens crash safety.
  (void)fs.sync_directory(parent);
  return {};
}

}  // namespace orlu::platform
