/*
 * Deletes files named after a process that no longer runs. The sweep lists the folder, asks the
 * caller's callback for the process ID in each name, and fetches the process list once, at the
 * first name that needs it. The name parser here is meant for use inside such callbacks.
 */
#include "platform/leftover_files.h"

#include <algorithm>
#include <set>
#include <string>

#include "support/decimal.h"

namespace orlu::platform {

std::optional<std::uint32_t> process_id_between(std::string_view name, std::string_view prefix,
                                                std::string_view suffix) {
  // The size check demands at least one character between the two and stops them from overlapping:
  // with prefix "ab" and suffix "bc", the name "abc" is refused.
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix))
    return std::nullopt;
  const std::string_view digits =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return parse_unsigned_decimal<std::uint32_t>(digits);
}

void remove_leftovers_of_ended_processes(FileSystem& files, ProcessTable& processes,
                                         std::uint32_t own_pid, const Path& folder,
                                         const LeftoverProcessOf& process_of) {
  Result<std::vector<std::string>> names = files.list_folder(folder);
  if (!names)
    return;
  std::optional<std::set<std::uint32_t>> running;
  for (const std::string& name : names.value()) {
    const std::optional<std::uint32_t> pid = process_of(name);
    if (!pid || *pid == own_pid)
      continue;
    if (!running) {
      // Without the process list nothing can be judged a leftover.
      Result<std::vector<ProcessEntry>> listed = processes.list();
      if (!listed)
        return;
      running.emplace();
      for (const ProcessEntry& entry : listed.value())
        running->insert(entry.id.pid);
    }
    // A file whose ID now belongs to an unrelated process stays until a sweep finds that ID
    // unused.
    if (running->count(*pid) == 0)
      (void)files.remove_file(folder / name);
  }
}

}  // namespace orlu::platform
