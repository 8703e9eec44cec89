// Whether the game process over which the main window was shown still runs, through the
// system's process table.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "app/dota_process_monitor.h"
#include "platform/processes.h"

namespace orlu::app {

class ProcessTableProbe final : public ProcessProbe {
 public:
  explicit ProcessTableProbe(platform::ProcessTable& processes) : processes_(processes) {}

  // The first question about a process ID finds that process with its start time; later ones
  // ask about that very process, so a new process that reuses the ID does not count as it.
  bool is_running(std::uint32_t pid) override;

 private:
  platform::ProcessTable& processes_;
  std::mutex mutex_;
  std::optional<platform::ProcessIdentity> tracked_;
};

}  // namespace orlu::app
