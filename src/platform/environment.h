// Environment variables, the process, and the application data directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "support/result.h"

namespace orlu::platform {

class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::optional<std::string> get(std::string_view name) const = 0;
};

// The process's own environment.
const Environment& real_environment();

std::uint32_t current_process_id();

// `$XDG_DATA_HOME/orlu`, else `$HOME/.local/share/orlu` (relative XDG values are ignored, as
// the XDG rules say). Fails when neither variable gives an absolute folder.
Result<Path> application_data_directory(const Environment& env);

// `$XDG_RUNTIME_DIR/orlu`: the user's own folder for sockets and locks, which the session
// keeps writable. Fails when the variable does not give an absolute folder.
Result<Path> user_runtime_directory(const Environment& env);

}  // namespace orlu::platform
