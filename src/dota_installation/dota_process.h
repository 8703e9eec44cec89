// The search of the process list for the game's process.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/files.h"
#include "platform/processes.h"

namespace orlu::dota {

struct DotaProcess {
  // Full image path; empty when no game process was found or its path could not be queried.
  std::optional<platform::Path> image_path;
  // Process ID; empty when no game process was found.
  std::optional<std::uint32_t> pid;
  // The process's start time, set with `pid`: together they tell the game from a later
  // process that reuses its ID.
  std::optional<std::uint64_t> start_time;
  // True exactly when `pid` is set.
  bool running = false;

  std::optional<platform::ProcessIdentity> identity() const {
    if (!pid)
      return std::nullopt;
    return platform::ProcessIdentity{*pid, start_time.value_or(0)};
  }
};

// A process is the game when its image name (`process_image_name`) is "dota2.exe" (ASCII
// letters in any case) or, for the native Linux build, exactly "dota2".
bool is_dota_process_name(std::string_view image_name);

// The game-process test for one process of the table, on its image name.
bool is_dota_process(platform::ProcessTable& processes, std::uint32_t pid);

// The first game process in the table's order (by `is_dota_process`), with its image path
// when it may be queried and is the game's own (not that of a Wine loader running it).
// Keeps no state and logs nothing; a failed listing counts as no process. Safe from any thread.
DotaProcess find_dota_process(platform::ProcessTable& processes);

}  // namespace orlu::dota
