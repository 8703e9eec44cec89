// The program's own environment variables (settings of the libraries it loads that exist only as
// environment variables) and the environment the programs it starts inherit instead: the user's.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlu::platform {

struct EnvironmentVariable {
  std::string_view name;
  std::string_view value;
};

// Main thread, before any other thread starts (setting a variable is unsafe beside readers of the
// environment): sets each of `variables` that the environment does not hold yet, so a value the
// user set is kept. The variables set here are the program's own from then on.
void add_own_environment(std::span<const EnvironmentVariable> variables);

// Main thread, first thing in main(), before any other thread starts: as add_own_environment,
// and the C library's allocator settings in the environment then (MALLOC_MMAP_THRESHOLD_,
// MALLOC_ARENA_MAX), which it read as the process started, before they were set, take effect
// in this process too. Libraries loaded later and started programs see every variable; those
// that read theirs in their initialisers, before main(), do not in this process.
void set_own_environment(std::span<const EnvironmentVariable> variables);

// The value of one of the C library's allocator variables as set_own_environment applies it: a
// whole number from 0 up; nothing for an unset variable or any other text, which the C library
// ignores as well.
std::optional<int> allocator_setting_value(const char* text);

// Any thread: the environment for a program the companion starts ("NAME=value" entries), the
// process's environment without the program's own variables.
std::vector<std::string> environment_for_started_programs();

// `entries` ("NAME=value") without those whose name is one of `names`.
std::vector<std::string> without_variables(std::span<const std::string> entries,
                                           std::span<const std::string> names);

// The NUL-ended pointer array that exec and spawn take; it points into `entries`.
std::vector<char*> entry_pointers(std::vector<std::string>& entries);

}  // namespace orlu::platform
