// The compiled-in application context: configuration, the main window, the package
// information, the access table and the embedded page files. Built once at start-up and owned
// by the shell for the life of the process.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/access_table.h"
#include "shell/page_files.h"
#include "shell/semantic_version.h"
#include "support/result.h"

namespace orlu::shell {

// The version our own shell answers to "plugin:app|shell_version".
inline constexpr std::string_view kShellVersion = "1.0.0";

// One web-view window; the defaults are the shell's own.
struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";  // a page of the embedded files
  std::string title = "orlu";
  int width = 800;
  int height = 600;
  std::optional<int> min_width, min_height, max_width, max_height;
  bool center = false;
  bool resizable = true;
  bool visible = true;
  bool decorations = true;
  bool focus = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool zoom_hotkeys_enabled = false;
  bool incognito = false;  // false: local storage persists between runs
  bool drag_drop_enabled = true;
  std::optional<bool> devtools;  // unset: on in debug builds, off in release builds
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // templates with {{target}}, {{arch}}, {{current_version}}
  std::string pubkey;                  // Base64 of the minisign public-key file
  std::string windows_install_mode;    // "passive"
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::vector<std::string> authors;
  std::string description;
  std::string package_name;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string service_base_url;
  std::vector<WindowConfig> windows;
  std::string dev_url;        // development builds only; never contacted by the shipped program
  std::string frontend_dist;  // the built page folder, relative to the configuration folder
  std::vector<std::string> bundle_icons;
  UpdaterSettings updater;
};

struct AppContext {
  AppConfig config;
  EmbeddedPageFiles page_files;
  std::optional<RgbaImage> default_icon;
  PackageInfo package;
  AccessTable access;

  // The configured window with this label, or null.
  const WindowConfig* window(std::string_view label) const;
};

// The compiled-in inputs: the configuration documents and the build settings.
struct ConfigSources {
  std::string_view app_config_json;
  std::vector<std::string_view> manifest_jsons;
  std::string_view window_grants_json;
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view description;
  std::string_view service_base_url;
  std::string_view updater_endpoint;
  std::string_view updater_pubkey;
};

// The documents and settings compiled into this executable.
ConfigSources compiled_in_config_sources();

// Builds the context around the embedded page files. Fails only for a malformed compiled-in
// value: a version that is not a semantic version, an invalid window pattern, a development
// address that is not a URL, or unreadable configuration data.
Result<AppContext> build_app_context(const EmbeddedPageFiles& files);
Result<AppContext> build_app_context_from(const ConfigSources& sources,
                                          const EmbeddedPageFiles& files);

}  // namespace orlu::shell
