/*
 * Chains three lookups, the active window, its process id and that process's image name, and gives
 * up at the first one without an answer, so a returned value has its three fields filled.
 */
#include "desktop/ewmh_foreground.h"

#include "dota_installation/process_image.h"

namespace orlu::desktop {

std::optional<app::ForegroundProcess> EwmhForegroundQuery::foreground_process() {
  const std::optional<platform::desktop::XWindowId> window = desktop_.active_window();
  if (!window) {
    return std::nullopt;
  }
  const std::optional<std::uint32_t> pid = desktop_.window_pid(*window);
  if (!pid) {
    return std::nullopt;
  }
  std::optional<std::string> image = dota::process_image_name(processes_, *pid);
  if (!image) {
    return std::nullopt;
  }
  return app::ForegroundProcess{std::move(*image), *window, *pid};
}

}  // namespace orlu::desktop
