/*
 * Adds variables to this process's environment and remembers which ones it added, so that programs
 * it starts get an environment without them. The setters must run before other threads start,
 * because neither the list of names nor setenv is guarded by a lock. Allocator variables are also
 * handed to mallopt, since the C library has already read its environment by then.
 */
#include <malloc.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/child_environment.h"

extern char** environ;

namespace orlu::platform {
namespace {

// Written only before other threads start, read-only afterwards.
std::vector<std::string>& own_names() {
  static std::vector<std::string> names;
  return names;
}

// The C library's allocator variables, read as the process starts, and the mallopt option each
// one sets.
constexpr std::array<std::pair<const char*, int>, 2> kAllocatorVariables = {{
    {"MALLOC_MMAP_THRESHOLD_", M_MMAP_THRESHOLD},
    {"MALLOC_ARENA_MAX", M_ARENA_MAX},
}};

}  // namespace

void add_own_environment(std::span<const EnvironmentVariable> variables) {
  for (const EnvironmentVariable& variable : variables) {
    std::string name(variable.name);
    // A variable that was already set wins and is not recorded, so started programs still inherit
    // it.
    if (std::getenv(name.c_str()) != nullptr) {
      continue;
    }
    if (::setenv(name.c_str(), std::string(variable.value).c_str(), 0) == 0) {
      own_names().push_back(std::move(name));
    }
  }
}

void set_own_environment(std::span<const EnvironmentVariable> variables) {
  add_own_environment(variables);
  // Reads the environment, not `variables`, so a value that was there before is applied too.
  for (const auto& [name, option] : kAllocatorVariables) {
    if (const std::optional<int> value = allocator_setting_value(std::getenv(name)); value) {
      (void)::mallopt(option, *value);
    }
  }
}

std::vector<std::string> environment_for_started_programs() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return without_variables(entries, own_names());
}

}  // namespace orlu::platform
