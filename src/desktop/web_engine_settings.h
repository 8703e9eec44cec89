// The web engine's settings of the main window's view, in one place: the main window applies
// them, and so does the blank reference window that the footprint and idle benchmarks measure
// beside the program (tools/blank_web_window), so that what lies above that window is our own.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

namespace orlu::desktop {

// A data manager that keeps the page's storage in `directory` (its cache in "cache" below it).
inline WebKitWebsiteDataManager* persistent_data_manager(const std::filesystem::path& directory) {
  const std::string base = directory.string();
  const std::string cache = (directory / "cache").string();
  return WEBKIT_WEBSITE_DATA_MANAGER(webkit_website_data_manager_new(
      "base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr));
}

// UI thread, before the view loads anything.
inline void apply_engine_settings(WebKitWebView* view, bool developer_extras) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, developer_extras ? TRUE : FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_javascript(settings, TRUE);
  // No GPU compositing: the page is small and static, and the GPU stays the game's. Measured
  // with tools/measure_memory, the shown window costs about 50 MiB less (the web process keeps
  // its hidden size) and wakes half as often, with no visible change.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // WebKitGTK binds no zoom keys of its own; the page is kept at its natural scale.
  webkit_web_view_set_zoom_level(view, 1.0);
}

}  // namespace orlu::desktop
