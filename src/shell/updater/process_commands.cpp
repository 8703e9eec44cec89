#include "shell/updater/process_commands.h"

#include "platform/executable_install.h"

namespace orlu::shell::updater {

Result<nlohmann::json> ProcessCommands::restart(const nlohmann::json&) {
  const Status failed = restarter_(executable_);
  return Error{failed ? std::string("cannot restart the program") : failed.error()};
}

Status ExecutableFileInstaller::install(std::string_view package) {
  return platform::replace_executable_atomically(target_, package);
}

}  // namespace orlu::shell::updater
