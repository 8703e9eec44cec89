#include "dota_installation/dota_process.h"

#include "dota_installation/process_image.h"
#include "support/unicode_text.h"

namespace orlu::dota {

bool is_dota_process_name(std::string_view image_name) {
  return equals_ignore_ascii_case(image_name, "dota2.exe") || image_name == "dota2";
}

bool is_dota_process(platform::ProcessTable& processes, std::uint32_t pid) {
  const std::optional<std::string> name = process_image_name(processes, pid);
  return name && is_dota_process_name(*name);
}

DotaProcess find_dota_process(platform::ProcessTable& processes) {
  auto listed = processes.list();
  if (!listed)
    return {};
  for (const platform::ProcessEntry& entry : *listed) {
    if (!is_dota_process(processes, entry.id.pid))
      continue;
    DotaProcess found;
    found.pid = entry.id.pid;
    found.start_time = entry.id.start_time;
    found.running = true;
    found.image_path = processes.image_path(entry.id.pid);
    // Under Wine the executable is the loader, whose folders tell nothing of the installation:
    // without a path the watcher looks in the Steam libraries instead.
    if (found.image_path && !is_dota_process_name(found.image_path->filename().string()))
      found.image_path.reset();
    return found;
  }
  return {};
}

}  // namespace orlu::dota
