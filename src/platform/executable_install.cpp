#include "platform/executable_install.h"

#include <string>

#include "platform/atomic_file.h"
#include "platform/environment.h"

namespace orlu::platform {

Status replace_executable_atomically(FileSystem& fs, const Path& target, std::string_view bytes) {
  if (target.parent_path().empty()) {
    return error("the program path has no folder");
  }
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on the chained "+" in release.
  std::string temp_name = ".";
  temp_name += target.filename().string();
  temp_name += ".update-";
  temp_name += std::to_string(current_process_id());
  // A leftover of an earlier attempt by a process of the same ID would block the write.
  if (const Path leftover = target.parent_path() / temp_name; fs.exists(leftover)) {
    (void)fs.remove_file(leftover);
  }
  Status written = replace_file_atomically(fs, target, bytes, temp_name,
                                           "the program path has no folder", FileKind::program);
  if (!written) {
    return Error{"cannot write the new program: " + written.error()};
  }
  return {};
}

Status replace_executable_atomically(const Path& target, std::string_view bytes) {
  return replace_executable_atomically(real_file_system(), target, bytes);
}

}  // namespace orlu::platform
