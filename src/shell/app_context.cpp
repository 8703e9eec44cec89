/*
 * Turns the compiled-in JSON documents and build settings into one checked AppContext.
 * build_app_context gathers the sources and hands them to build_app_context_from, which copies the
 * settings, reads the windows through tables of member pointers, and resolves the permission
 * manifests and window grants into the access table. A failed check ends the build with an error,
 * so a caller gets a complete context or none. The service address must be parsed before the
 * grants, because its origin is an input to parsing them.
 */
#include "shell/app_context.h"

#include <nlohmann/json.hpp>

#include "orlu/app_config.h"
#include "shell/config_documents.h"
#include "shell/permission_documents.h"

namespace orlu::shell {
namespace {

using nlohmann::json;

// The window settings the configuration may give, each with where it goes.
struct TextSetting {
  std::string_view key;
  std::string WindowConfig::*field;
};
struct NumberSetting {
  std::string_view key;
  int WindowConfig::*field;
};
// Kept apart from NumberSetting because a pointer to an optional<int> member has a different type
// from a pointer to an int member.
struct OptionalNumberSetting {
  std::string_view key;
  std::optional<int> WindowConfig::*field;
};
struct FlagSetting {
  std::string_view key;
  bool WindowConfig::*field;
};

constexpr TextSetting kTextSettings[] = {
    {"label", &WindowConfig::label}, {"url", &WindowConfig::url}, {"title", &WindowConfig::title}};
constexpr NumberSetting kNumberSettings[] = {{"width", &WindowConfig::width},
                                             {"height", &WindowConfig::height}};
constexpr OptionalNumberSetting kOptionalNumberSettings[] = {
    {"minWidth", &WindowConfig::min_width},
    {"minHeight", &WindowConfig::min_height},
    {"maxWidth", &WindowConfig::max_width},
    {"maxHeight", &WindowConfig::max_height}};
constexpr FlagSetting kFlagSettings[] = {
    {"center", &WindowConfig::center},
    {"resizable", &WindowConfig::resizable},
    {"visible", &WindowConfig::visible},
    {"decorations", &WindowConfig::decorations},
    {"focus", &WindowConfig::focus},
    {"alwaysOnTop", &WindowConfig::always_on_top},
    {"skipTaskbar", &WindowConfig::skip_taskbar},
    {"zoomHotkeysEnabled", &WindowConfig::zoom_hotkeys_enabled},
    {"incognito", &WindowConfig::incognito},
    {"dragDropEnabled", &WindowConfig::drag_drop_enabled}};

// Finds the table row for `key` and stores the value only if `check` accepts it. False means
// either that the table lacks the key or that the value is bad, so the caller cannot tell the two
// apart. A key should stand in one table only, or a value refused by one could be accepted by a
// later one.
template <class Table, class Check, class Apply>
bool apply_setting(const Table& table, const std::string& key, const json& value, Check check,
                   Apply apply) {
  for (const auto& setting : table) {
    if (setting.key == key) {
      if (!check(value)) {
        return false;
      }
      apply(setting);
      return true;
    }
  }
  return false;
}

// Starts from the defaults of WindowConfig and overwrites just the settings given: {"width": 1024}
// yields a window of 1024 by 600 labelled "main".
Result<WindowConfig> read_window(const json& item) {
  if (!item.is_object()) {
    return error("configuration: a window must be an object");
  }
  WindowConfig window;
  const auto is_text = [](const json& v) { return v.is_string(); };
  // The type test must come first, since get<int> throws on a text. Zero, negative numbers and
  // fractions such as 800.5 are refused.
  const auto is_number = [](const json& v) { return v.is_number_integer() && v.get<int>() > 0; };
  const auto is_flag = [](const json& v) { return v.is_boolean(); };
  for (const auto& [key, value] : item.items()) {
    // Handled outside the tables because the field is an optional<bool>, which FlagSetting cannot
    // point to; leaving the key out keeps it unset.
    if (key == "devtools") {
      if (!value.is_boolean()) {
        return error("configuration: bad window setting devtools");
      }
      window.devtools = value.get<bool>();
      continue;
    }
    // The chain stops at the first table that stores the value. For "width": "800" the text table
    // has no such key, the number table refuses the text, and the remaining tables lack the key,
    // so `known` ends false.
    const bool known =
        apply_setting(kTextSettings, key, value, is_text,
                      [&](const TextSetting& s) { window.*s.field = value.get<std::string>(); }) ||
        apply_setting(kNumberSettings, key, value, is_number,
                      [&](const NumberSetting& s) { window.*s.field = value.get<int>(); }) ||
        apply_setting(
            kOptionalNumberSettings, key, value, is_number,
            [&](const OptionalNumberSetting& s) { window.*s.field = value.get<int>(); }) ||
        apply_setting(kFlagSettings, key, value, is_flag,
                      [&](const FlagSetting& s) { window.*s.field = value.get<bool>(); });
    if (!known) {
      return error("configuration: unknown or bad window setting " + key);
    }
  }
  return window;
}

// A missing key gives an empty list, while a value of the wrong type is an error.
Result<std::vector<std::string>> read_texts(const json& document, const char* key) {
  std::vector<std::string> out;
  const auto found = document.find(key);
  if (found == document.end()) {
    return out;
  }
  if (!found->is_array()) {
    return error(std::string("configuration: ") + key + " must be a list");
  }
  for (const json& item : *found) {
    if (!item.is_string()) {
      return error(std::string("configuration: ") + key + " must hold texts");
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

// More lenient than read_texts: a missing key and a value that is not a text both give an empty
// string, with no error.
std::string read_text(const json& document, const char* key) {
  const auto found = document.find(key);
  return found != document.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

// The result points into config.windows, so changing that vector can invalidate it. With duplicate
// labels the first window wins.
const WindowConfig* AppContext::window(std::string_view label) const {
  for (const WindowConfig& candidate : config.windows) {
    if (candidate.label == label) {
      return &candidate;
    }
  }
  return nullptr;
}

// The values are matched to the fields of ConfigSources by position. The last eight fields are all
// string views, so swapping two of them would still compile.
ConfigSources compiled_in_config_sources() {
  const auto manifests = permission_manifest_documents();
  return ConfigSources{
      app_config_document(),    std::vector<std::string_view>(manifests.begin(), manifests.end()),
      window_grants_document(), config::kProductName,
      config::kVersion,         config::kIdentifier,
      config::kDescription,     config::kServiceBaseUrl,
      config::kUpdaterEndpoint, config::kUpdaterPubkey,
  };
}

Result<AppContext> build_app_context(const EmbeddedPageFiles& files) {
  return build_app_context_from(compiled_in_config_sources(), files);
}

Result<AppContext> build_app_context_from(const ConfigSources& sources,
                                          const EmbeddedPageFiles& files) {
  // With exceptions turned off, malformed text yields a discarded value, which is not an object
  // and so fails the same test as a document of the wrong shape.
  const json document = json::parse(sources.app_config_json, nullptr, false);
  if (!document.is_object()) {
    return error("configuration: config/app.json is not a JSON object");
  }
  AppContext context;
  AppConfig& config = context.config;
  config.product_name = std::string(sources.product_name);
  config.version = std::string(sources.version);
  config.identifier = std::string(sources.identifier);
  config.service_base_url = std::string(sources.service_base_url);
  config.dev_url = read_text(document, "dev_url");
  config.frontend_dist = read_text(document, "frontend_dist");

  const auto version = parse_semantic_version(sources.version);
  if (!version) {
    return error("configuration: version is not a semantic version: " + config.version);
  }
  if (!parse_web_url(config.dev_url)) {
    return error("configuration: development page address is not a URL: " + config.dev_url);
  }
  auto service_origin = url_origin(sources.service_base_url);
  if (!service_origin) {
    return error("configuration: service address is not a URL: " + config.service_base_url);
  }

  auto icons = read_texts(document, "bundle_icons");
  auto authors = read_texts(document, "authors");
  // Both results are tested before either is dereferenced; if both failed, the icons' error is the
  // one reported.
  if (!icons || !authors) {
    return error(!icons ? icons.error() : authors.error());
  }
  config.bundle_icons = std::move(*icons);
  // Without a "windows" key the loop runs over an empty array, and the context simply has no
  // configured windows.
  for (const json& item : document.value("windows", json::array())) {
    auto window = read_window(item);
    if (!window) {
      return Error{window.error()};
    }
    config.windows.push_back(std::move(*window));
  }
  config.updater.endpoints = {std::string(sources.updater_endpoint)};
  config.updater.pubkey = std::string(sources.updater_pubkey);
  config.updater.windows_install_mode = read_text(document, "updater_install_mode");

  std::vector<PermissionManifest> manifests;
  for (const std::string_view text : sources.manifest_jsons) {
    auto manifest = parse_permission_manifest(text);
    if (!manifest) {
      return Error{manifest.error()};
    }
    manifests.push_back(std::move(*manifest));
  }
  auto grants = parse_grant_set(sources.window_grants_json, *service_origin);
  if (!grants) {
    return Error{grants.error()};
  }
  // All manifests must be parsed by now, because a grant may name a permission of any of them. The
  // single grant set is wrapped in a list, as the resolver takes several.
  auto access = resolve_access_table(manifests, {std::move(*grants)});
  if (!access) {
    return Error{access.error()};
  }
  context.access = std::move(*access);

  // `version` was checked near the top, so dereferencing it is valid here. `authors` is moved out
  // and must not be read afterwards.
  context.package =
      PackageInfo{config.product_name, *version, std::move(*authors),
                  std::string(sources.description), read_text(document, "package_name")};
  context.page_files = files;
  context.default_icon = files.default_icon;
  return context;
}

}  // namespace orlu::shell
