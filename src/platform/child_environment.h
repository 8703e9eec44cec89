// The program's own environment variables (settings of the libraries it loads that exist only as
// environment variables) and the environment the programs it starts inherit instead: the user's.
#pragma once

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

// The variable through which a fresh start (below) learns which variables are its own.
inline constexpr std::string_view kOwnVariablesName = "ORLU_OWN_ENVIRONMENT";

// Main thread, first thing in main(), before any other thread starts: as add_own_environment,
// and, when that set a variable, the executable runs afresh in this process with the same
// arguments (`argv`), so that the libraries which read their settings while they load, before
// main() (the web engine's allocator does), see them too. The fresh run takes the names from
// kOwnVariablesName, which it removes, and goes on. Returns in the fresh run, or when the
// executable cannot run afresh: then only the programs started from here see the settings.
void start_with_own_environment(std::span<const EnvironmentVariable> variables, char** argv);

// Any thread: the environment for a program the companion starts ("NAME=value" entries), the
// process's environment without the program's own variables.
std::vector<std::string> environment_for_started_programs();

// `entries` ("NAME=value") without those whose name is one of `names`.
std::vector<std::string> without_variables(std::span<const std::string> entries,
                                           std::span<const std::string> names);

// The NUL-ended pointer array that exec and spawn take; it points into `entries`.
std::vector<char*> entry_pointers(std::vector<std::string>& entries);

}  // namespace orlu::platform
