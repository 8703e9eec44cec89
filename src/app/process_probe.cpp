/*
 * Looks a process ID up in the process table once, then checks the remembered identity until
 * another ID is asked about.
 */
#include "app/process_probe.h"

namespace orlu::app {

bool ProcessTableProbe::is_running(std::uint32_t pid) {
  const std::lock_guard held(mutex_);
  if (!tracked_ || tracked_->pid != pid) {
    // Cleared first, so a failed listing or an absent ID leaves nothing tracked and the next call
    // searches again.
    tracked_.reset();
    auto listed = processes_.list();
    if (!listed) {
      return false;
    }
    for (const platform::ProcessEntry& entry : *listed) {
      if (entry.id.pid == pid) {
        tracked_ = entry.id;
        break;
      }
    }
    if (!tracked_) {
      return false;
    }
  }
  return processes_.is_alive(*tracked_);
}

}  // namespace orlu::app
