// The system's process list and the few facts the program asks about one process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/result.h"

namespace orlu::platform {

// A process ID together with the process's start time: a later process that reuses the ID has
// another start time, so the pair names one process for its whole life.
struct ProcessIdentity {
  std::uint32_t pid = 0;
  // Opaque start time from the system (clock ticks since boot on Linux).
  std::uint64_t start_time = 0;

  friend bool operator==(const ProcessIdentity&, const ProcessIdentity&) = default;
};

// One process of the list. Programs are recognised by their image (see the game-process test),
// never by the system's short command name, which any of their threads may change.
struct ProcessEntry {
  ProcessIdentity id;
};

class ProcessTable {
 public:
  virtual ~ProcessTable() = default;
  // The live processes in ascending ID order; processes that have exited but are not yet
  // reaped are left out.
  virtual Result<std::vector<ProcessEntry>> list() = 0;
  // The full path of the process's image file; empty when it is gone or may not be queried.
  virtual std::optional<Path> image_path(std::uint32_t pid) = 0;
  // The first word of the process's command line (argv[0]) as the process set it; a program
  // run by Wine shows its Windows image path there. Empty when it is gone or may not be read.
  // Tables that know no command lines answer empty.
  virtual std::optional<std::string> first_argument(std::uint32_t pid) {
    (void)pid;
    return std::nullopt;
  }
  // True while this very process (ID and start time) runs and has not exited.
  virtual bool is_alive(const ProcessIdentity& process) = 0;
  // Whole seconds since this very process started; empty when it is gone or the times fail.
  virtual std::optional<std::uint32_t> age_seconds(const ProcessIdentity& process) = 0;
};

// The operating system's process table. Safe from any thread.
ProcessTable& real_process_table();

}  // namespace orlu::platform
