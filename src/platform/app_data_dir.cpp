/*
 * Derives the user's folders for lasting data and for runtime files from environment variables,
 * only building the paths and creating nothing on disk.
 */
#include "platform/environment.h"

#include "orlu/app_config.h"

namespace orlu::platform {

Result<Path> application_data_directory(const Environment& env) {
  const Path product{std::string(config::kDataFolder)};
  // A relative value counts as unset, so the lookup goes on to HOME.
  if (auto xdg = env.get("XDG_DATA_HOME"); xdg && Path(*xdg).is_absolute()) {
    return Path(*xdg) / product;
  }
  if (auto home = env.get("HOME"); home && Path(*home).is_absolute()) {
    return Path(*home) / ".local" / "share" / product;
  }
  return error("application data directory unavailable");
}

Result<Path> user_runtime_directory(const Environment& env) {
  if (auto runtime = env.get("XDG_RUNTIME_DIR"); runtime && Path(*runtime).is_absolute()) {
    return Path(*runtime) / std::string(config::kDataFolder);
  }
  return error("XDG_RUNTIME_DIR is not set");
}

}  // namespace orlu::platform
