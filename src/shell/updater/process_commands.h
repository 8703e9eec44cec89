// The process command the page may call: restart (exit is not granted to the page).
#pragma once

#include <functional>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/process_restart.h"
#include "shell/updater/updater_service.h"
#include "support/result.h"

namespace orlu::shell::updater {

using Restarter = std::function<Status(const platform::Path& executable)>;

// `restart` re-executes the program file recorded at start-up (so an installed update is what
// runs next) and answers only when that fails. Thread contract: call on the main thread.
class ProcessCommands {
 public:
  explicit ProcessCommands(platform::Path executable,
                           Restarter restarter = platform::restart_process)
      : executable_(std::move(executable)), restarter_(std::move(restarter)) {}

  Result<nlohmann::json> restart(const nlohmann::json& args);

 private:
  platform::Path executable_;
  Restarter restarter_;
};

// Stages packages beside the program file at `target` and puts them in its place atomically.
class ExecutableFileInstaller final : public ExecutableInstaller {
 public:
  explicit ExecutableFileInstaller(platform::Path target) : target_(std::move(target)) {}
  Result<std::unique_ptr<PackageFile>> stage() override;

 private:
  platform::Path target_;
};

}  // namespace orlu::shell::updater
