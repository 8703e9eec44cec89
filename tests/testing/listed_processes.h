// A process list of chosen IDs, to tell which writers of leftover files still run.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "platform/processes.h"

namespace orlu::testing {

// Hands out a process list built from the IDs a test puts in `running`, or an error while
// `failing` is set; the other queries give fixed answers, so `is_alive` is false even for a listed
// ID.
class ListedProcesses final : public platform::ProcessTable {
 public:
  std::set<std::uint32_t> running;
  bool failing = false;
  Result<std::vector<platform::ProcessEntry>> list() override {
    if (failing)
      return error("no process list");
    std::vector<platform::ProcessEntry> entries;
    // The set yields each ID once in ascending order, whatever order the test inserted them.
    for (const std::uint32_t pid : running)
      entries.push_back(platform::ProcessEntry{{pid, 1}});
    return entries;
  }
  std::optional<platform::Path> image_path(std::uint32_t) override { return std::nullopt; }
  bool is_alive(const platform::ProcessIdentity&) override { return false; }
  std::optional<std::uint32_t> age_seconds(const platform::ProcessIdentity&) override {
    return std::nullopt;
  }
};

}  // namespace orlu::testing
