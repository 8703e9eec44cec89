#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/child_environment.h"
#include "platform/process_restart.h"

extern char** environ;

namespace orlu::platform {
namespace {

// Written only before other threads start, read-only afterwards.
std::vector<std::string>& own_names() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

void add_own_environment(std::span<const EnvironmentVariable> variables) {
  for (const EnvironmentVariable& variable : variables) {
    std::string name(variable.name);
    if (std::getenv(name.c_str()) != nullptr) {
      continue;
    }
    if (::setenv(name.c_str(), std::string(variable.value).c_str(), 0) == 0) {
      own_names().push_back(std::move(name));
    }
  }
}

void start_with_own_environment(std::span<const EnvironmentVariable> variables, char** argv) {
  const std::string marker(kOwnVariablesName);
  if (const char* names = std::getenv(marker.c_str()); names != nullptr) {
    // The fresh run: its settings are in place since it started.
    std::string_view rest(names);
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      const std::string_view name = rest.substr(0, comma);
      if (!name.empty() && std::getenv(std::string(name).c_str()) != nullptr) {
        own_names().emplace_back(name);
      }
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    ::unsetenv(marker.c_str());
    return;
  }
  add_own_environment(variables);
  if (own_names().empty() || argv == nullptr || argv[0] == nullptr) {
    return;
  }
  std::string names;
  for (const std::string& name : own_names()) {
    names += (names.empty() ? "" : ",") + name;
  }
  if (::setenv(marker.c_str(), names.c_str(), 1) != 0) {
    return;
  }
  // By the file's own path, so the process keeps its name (the kernel names it after the file).
  if (const Result<Path> own = current_executable_path(); own) {
    ::execv(own->c_str(), argv);
  }
  ::execv("/proc/self/exe", argv);
  ::unsetenv(marker.c_str());
}

std::vector<std::string> environment_for_started_programs() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return without_variables(entries, own_names());
}

}  // namespace orlu::platform
